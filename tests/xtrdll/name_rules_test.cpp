/*
 * Checks the extraction library's name rules. Wildcard matching treats only star and question mark
 * as special, and a question mark takes one UTF-8 character. TargetPath maps an entry's name to a
 * path relative to the target and returns the verdict File, Folder or Refused. With the flag
 * false, only the last part of the name is kept.
 */
#include "archive/xtrdll/name_rules.h"

#include <gtest/gtest.h>

namespace morv::xtr {
namespace {

TEST(NameRules, WildcardsAreStarAndQuestionMarkOnly) {
  EXPECT_TRUE(MatchesWildcard("*", "doc\\a.txt"));
  EXPECT_TRUE(MatchesWildcard("*.txt", "doc\\sub\\a.txt"));
  // The pattern must match to the end, so a trailing ".bak" fails; the line above shows that a
  // star crosses backslashes.
  EXPECT_FALSE(MatchesWildcard("*.txt", "doc\\a.txt.bak"));
  EXPECT_TRUE(MatchesWildcard("doc\\?.txt", "doc\\a.txt"));
  EXPECT_FALSE(MatchesWildcard("doc\\?.txt", "doc\\ab.txt"));
  // "?" takes a whole UTF-8 character.
  EXPECT_TRUE(MatchesWildcard("r?sum?.txt", "r\xC3\xA9sum\xC3\xA9.txt"));
  EXPECT_FALSE(MatchesWildcard("r??sum?.txt", "r\xC3\xA9sum\xC3\xA9.txt"));
  // Brackets are plain characters, not a set.
  EXPECT_TRUE(MatchesWildcard("[x].txt", "[x].txt"));
  EXPECT_FALSE(MatchesWildcard("[x].txt", "x.txt"));
  EXPECT_TRUE(MatchesWildcard("a*b*c", "aXbYbZc"));
  EXPECT_FALSE(MatchesWildcard("a*b*c", "aXbYbZ"));
  // Each star may match nothing, so two stars match the empty name.
  EXPECT_TRUE(MatchesWildcard("**", ""));
  EXPECT_FALSE(HasWildcard("[a].txt"));
  EXPECT_TRUE(HasWildcard("a?.txt"));
}

TEST(NameRules, TargetPathStaysBelowTheTarget) {
  std::string rel;
  EXPECT_EQ(TargetPath("doc\\sub\\a.txt", true, &rel), PathVerdict::File);
  EXPECT_EQ(rel, "doc\\sub\\a.txt");
  EXPECT_EQ(TargetPath("doc/sub/a.txt", false, &rel), PathVerdict::File);
  EXPECT_EQ(rel, "a.txt");
  // Drive and server prefixes are dropped and "." parts removed, leaving a path below the target.
  EXPECT_EQ(TargetPath("C:\\abs\\x.txt", true, &rel), PathVerdict::File);
  EXPECT_EQ(rel, "abs\\x.txt");
  EXPECT_EQ(TargetPath("\\\\server\\share\\.\\x.txt", true, &rel), PathVerdict::File);
  EXPECT_EQ(rel, "server\\share\\x.txt");
  // A ".." that would climb above the target is refused, also after a descent such as "a\..\..".
  EXPECT_EQ(TargetPath("..\\evil.txt", true, &rel), PathVerdict::Refused);
  EXPECT_EQ(TargetPath("a\\..\\..\\evil.txt", true, &rel), PathVerdict::Refused);
  // Flat, the name alone cannot climb out.
  EXPECT_EQ(TargetPath("..\\evil.txt", false, &rel), PathVerdict::File);
  EXPECT_EQ(rel, "evil.txt");
  EXPECT_EQ(TargetPath("doc\\", true, &rel), PathVerdict::Folder);
  EXPECT_EQ(rel, "doc");
  EXPECT_EQ(TargetPath("C:", true, &rel), PathVerdict::Refused);
  // Only whole ".." parts count; names that merely begin or end with dots are kept as they are.
  EXPECT_EQ(TargetPath("..a\\b..", true, &rel), PathVerdict::File);
  EXPECT_EQ(rel, "..a\\b..");
}

}  // namespace
}  // namespace morv::xtr
