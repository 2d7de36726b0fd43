// The Linux backend of the setting store: the whole tree in one text file that people can read
// and edit, shared by every process of the user.
//
// Every change takes an advisory lock (a ".lock" file beside the store file), reads the file
// again when it changed, changes the tree and replaces the file atomically; readers need no
// lock because the file is only ever replaced whole, and each process keeps the parsed file
// until the file's identity (inode, size, modification time) changes. A file that cannot be
// read (rights, descriptors, a folder in its place) is an error that changes nothing. Bytes
// that were read but are no store file are renamed aside with a ".corrupt-..." suffix,
// reported once on stderr, and the store starts empty. Keys and values beyond the store's
// bounds are passed over; the file as it was is copied aside before the first write drops them.
//
// File format (UTF-8, one entry a line; lines starting with ';' or '#' are comments):
//   [\]                                   the store's top
//   [\Velquist]                           a key, by its path from the top
//   "NeedUpdateCount"=dword:00000003      type 4, four bytes, as a hexadecimal number
//   "NeedUpdateTime"=qword:0000000065a1b2c3
//   "VelquistURL"=sz:"http://..."         text with its terminating NUL (type 1)
//   "IsShowBeta"=sz(4):"only show update" text data under another type code
//   "Other"=hex(3):01,02,ff               any other bytes, with their type code
// In quoted texts \\ \" \n \r \t and \uXXXX stand for themselves; every value reads back with
// exactly the type and bytes it was written with.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/memory_setting_store.h"

namespace vq {

// A store kept in `file`. An empty path gives a store on which every change fails.
std::unique_ptr<SettingStore> OpenFileSettingStore(std::filesystem::path file);

std::string FormatSettingStoreFile(const MemorySettingStore::Node& root);
// Fills `into` (which should be empty) from the text; false when the text is not a store file.
// Keys and values beyond the store's bounds (setting_store.h) are passed over and *skipped
// (when given) is set.
bool ParseSettingStoreFile(std::string_view bytes, MemorySettingStore& into, bool* skipped = nullptr);

// Whether a key name can be written to the file: no control characters, no lone surrogates.
bool IsStorableKeyName(TextView name);

}  // namespace vq
