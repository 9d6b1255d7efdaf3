/*
 * Reads the kernel's mount table and describes the medium behind a path. ParseMountInfo turns
 * mountinfo text into entries, MountFor picks the one holding a path, and the other functions work
 * on that entry. They classify it as CD, remote, RAM, removable or fixed (through sysfs), give a
 * Windows-style network name and file-system name, and find a volume label. The label comes from
 * /dev/disk/by-label links or from the ISO 9660 volume descriptors of the image that CdImageOf
 * finds.
 */
#include "platform/posix/mounts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace morv::posix {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeOctal(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The first digit is limited to 0–3 so the value fits in a byte. For example, "\040" gives 4*8
    // = 32, a blank. Backslashes not followed by three such digits are copied as they stand.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// udev escapes by-label names as \xHH.
std::string UnescapeHex(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // For example, "\x20" becomes a blank. An incomplete escape is copied unchanged.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && isxdigit(s[i + 2]) &&
        isxdigit(s[i + 3])) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Only the first line is read. A missing file gives an empty string.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

// Joliet keeps names in UCS-2, big-endian; Windows writes UTF-16 there.
std::string Utf16BeToUtf8(const unsigned char* p, size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    char32_t c = static_cast<char32_t>(p[2 * i] << 8 | p[2 * i + 1]);
    // A high surrogate followed by a low one combines into a single code point. For example, D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is encoded on its
    // own as three bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      char32_t low = static_cast<char32_t>(p[2 * i + 2] << 8 | p[2 * i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ISO 9660 pads its label fields with blanks, and zero bytes also appear.
void TrimPadding(std::string* s) {
  while (!s->empty() && (s->back() == ' ' || s->back() == '\0')) s->pop_back();
}

bool PrefixOf(const std::string& prefix, const std::string& path) {
  // The root matches any absolute path. Other prefixes must end at a component boundary, so /mnt/a
  // holds /mnt/a/b but not /mnt/ab.
  if (prefix == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, prefix.size(), prefix) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    size_t dash = 0;
    // Optional fields lie between the six fixed ones and the "-". The fs type and the source must
    // both follow it, or the line is skipped.
    for (size_t i = 6; i < f.size(); ++i)
      if (f[i] == "-") {
        dash = i;
        break;
      }
    if (dash == 0 || dash + 2 >= f.size()) continue;
    MountEntry m;
    // Field 2 is major:minor and field 4 is the mount point. A dash at index 6 or later guarantees
    // both fields exist.
    if (std::sscanf(f[2].c_str(), "%u:%u", &m.major, &m.minor) != 2) continue;
    m.mountPoint = UnescapeOctal(f[4]);
    m.fsType = f[dash + 1];
    m.source = UnescapeOctal(f[dash + 2]);
    out.push_back(std::move(m));
  }
  return out;
}

const MountEntry* MountFor(const std::vector<MountEntry>& mounts, const std::string& path) {
  const MountEntry* best = nullptr;
  // With >=, an equal-length mount point later in the table wins, so the mount placed over another
  // is chosen.
  for (const auto& m : mounts)
    if (PrefixOf(m.mountPoint, path) &&
        (best == nullptr || m.mountPoint.size() >= best->mountPoint.size()))
      best = &m;
  return best;
}

bool IsCdFs(const std::string& fsType) {
  return fsType == "iso9660" || fsType == "udf" || fsType == "fuse.fuseiso";
}

bool IsRemoteFs(const std::string& fsType) {
  return fsType == "nfs" || fsType == "nfs4" || fsType == "cifs" || fsType == "smb3" ||
         fsType == "fuse.sshfs";
}

// Fs types decide first. A major of 0 means no block device, so the entry stays fixed.
DriveType ClassifyMount(const MountEntry& mount, const std::string& sysRoot) {
  const auto& t = mount.fsType;
  if (IsCdFs(t)) return DriveType::CdRom;
  if (IsRemoteFs(t)) return DriveType::Remote;
  if (t == "tmpfs" || t == "ramfs") return DriveType::RamDisk;
  if (mount.major != 0) {
    // A partition's own folder has no "removable"; its disk, one level up, does.
    std::error_code ec;
    auto dev = std::filesystem::canonical(
        sysRoot + "/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor),
        ec);
    if (!ec) {
      // The walk goes up from the device's sysfs folder and stops at the first folder with a
      // removable flag, at a "block" folder, or at the root. For example, the partition 8:1
      // resolves to a folder without a flag, and its parent disk folder holds the flag.
      for (auto dir = dev; !dir.empty() && dir != dir.parent_path(); dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "removable", ec)) {
          // A flag other than "1" ends the search and the mount counts as fixed.
          if (ReadSmallFile(dir / "removable") == "1") return DriveType::Removable;
          break;
        }
        if (dir.filename() == "block") break;
      }
    }
  }
  return DriveType::Fixed;
}

std::string NetworkName(const MountEntry& mount) {
  std::string s = mount.source;
  // For example, "//server/share" becomes "\\server\share".
  if (mount.fsType == "cifs" || mount.fsType == "smb3")
    for (auto& c : s)
      if (c == '/') c = '\\';
  return s;
}

// Sources that are not absolute paths, such as "tmpfs", have no label. A link whose target cannot
// be resolved is skipped. A missing by-label folder yields an empty result.
std::string DeviceLabel(const std::string& source, const std::string& byLabelFolder) {
  if (source.empty() || source[0] != '/') return {};
  std::error_code ec;
  auto device = std::filesystem::canonical(source, ec);
  if (ec) return {};
  for (const auto& e : std::filesystem::directory_iterator(byLabelFolder, ec)) {
    std::error_code ec2;
    if (std::filesystem::canonical(e.path(), ec2) == device && !ec2)
      return UnescapeHex(e.path().filename().string());
  }
  return {};
}

std::string IsoVolumeLabel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string primary, joliet;
  // The volume descriptors: from sector 16 on, up to the terminator (255).
  for (int sector = 16; sector < 16 + 32; ++sector) {
    unsigned char d[2048];
    // An unreadable or short file ends the loop with both labels empty. The first sector is at
    // byte 16 * 2048 = 32768, and at most 32 descriptors are read.
    if (!in.seekg(sector * 2048) || !in.read(reinterpret_cast<char*>(d), sizeof d)) break;
    if (std::memcmp(d + 1, "CD001", 5) != 0 || d[0] == 255) break;
    // The primary label is the 32 bytes at offset 40, and only the first primary descriptor
    // counts.
    if (d[0] == 1 && primary.empty()) {
      primary.assign(reinterpret_cast<const char*>(d + 40), 32);
      TrimPadding(&primary);
    }
    // A supplementary descriptor is Joliet's when it names UCS-2 level 1, 2 or 3.
    if (d[0] == 2 && d[88] == '%' && d[89] == '/' &&
        (d[90] == '@' || d[90] == 'C' || d[90] == 'E')) {
      // 16 UCS-2 units fill the same 32 bytes. A later Joliet descriptor replaces an earlier one.
      joliet = Utf16BeToUtf8(d + 40, 16);
      TrimPadding(&joliet);
    }
  }
  return joliet.empty() ? primary : joliet;
}

std::string CdImageOf(const MountEntry& mount, const std::string& fuseisoTable) {
  // An absolute source is already the device or image. Only fuseiso mounts need their own table.
  if (!mount.source.empty() && mount.source[0] == '/') return mount.source;
  if (mount.fsType != "fuse.fuseiso") return {};
  // Lines as in /etc/mtab: image, mount point, ...; a stale line may come first.
  std::ifstream table(fuseisoTable);
  std::string image;
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string source, point;
    // The last matching line wins, which overrides a stale earlier entry for the same mount point.
    if (fields >> source >> point && UnescapeOctal(point) == mount.mountPoint)
      image = UnescapeOctal(source);
  }
  return image;
}

std::string WindowsFsName(const std::string& fsType) {
  if (fsType == "iso9660" || fsType == "fuse.fuseiso") return "CDFS";
  if (fsType == "udf") return "UDF";
  if (fsType == "vfat" || fsType == "msdos") return "FAT32";
  if (fsType == "exfat") return "exFAT";
  // Any file system not named above is reported as NTFS.
  return "NTFS";
}

}  // namespace morv::posix
