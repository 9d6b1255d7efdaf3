// The names that <windows.h> defines as macros, each expanded as it does
// (the wide-character name) and followed by a token no declaration can
// hold: a header that declares or calls one of them breaks the build.
#pragma once

#define CopyFile CopyFileW windows_h_macro
#define CopyFileEx CopyFileExW windows_h_macro
#define CreateDirectory CreateDirectoryW windows_h_macro
#define CreateFile CreateFileW windows_h_macro
#define DeleteFile DeleteFileW windows_h_macro
#define FindFirstFile FindFirstFileW windows_h_macro
#define FindNextFile FindNextFileW windows_h_macro
#define GetCurrentDirectory GetCurrentDirectoryW windows_h_macro
#define GetDiskFreeSpace GetDiskFreeSpaceW windows_h_macro
#define GetDriveType GetDriveTypeW windows_h_macro
#define GetFileAttributes GetFileAttributesW windows_h_macro
#define GetFullPathName GetFullPathNameW windows_h_macro
#define GetModuleFileName GetModuleFileNameW windows_h_macro
#define GetObject GetObjectW windows_h_macro
#define GetTempFileName GetTempFileNameW windows_h_macro
#define GetTempPath GetTempPathW windows_h_macro
#define GetVolumeInformation GetVolumeInformationW windows_h_macro
#define LoadImage LoadImageW windows_h_macro
#define LoadLibrary LoadLibraryW windows_h_macro
#define MessageBox MessageBoxW windows_h_macro
#define MoveFile MoveFileW windows_h_macro
#define RemoveDirectory RemoveDirectoryW windows_h_macro
#define ReplaceFile ReplaceFileW windows_h_macro
#define SendMessage SendMessageW windows_h_macro
#define SetCurrentDirectory SetCurrentDirectoryW windows_h_macro
#define SetFileAttributes SetFileAttributesW windows_h_macro
#define SetWindowText SetWindowTextW windows_h_macro
// From <rpcndr.h> and <objbase.h>, which the shell headers bring in.
#define small char
#define interface struct
