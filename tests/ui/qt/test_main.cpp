// The main of every Qt test program. The application must outlive every
// widget and go before the process's static objects, so it lives on main's
// stack.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when the build lists the tests, without a display; under a window
  // manager the script that starts it names its platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
