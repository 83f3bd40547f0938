// Writing BBS files from the record types: whole record files, DOS text files and compiled
// language text files (.RAL). Used by tolven-sample and by the tests' BBS fixture. Files are
// written straight to Linux paths; paths stored inside them are in DOS form ("Z:\...").
// Every failure to write throws std::runtime_error naming the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::tools {

// The DOS form of a Linux path: drive Z: is the Linux root, "/" becomes "\".
// "/tmp/bbs/" gives "Z:\tmp\bbs\".
std::string DosFormPath(std::string_view linuxPath);

void WriteBytes(const std::string& linuxPath, std::string_view bytes);
std::string ReadBytes(const std::string& linuxPath);

// The lines, each ended by CR LF.
std::string DosTextLines(const std::vector<std::string>& lines);

template <typename RecordType>
std::string RecordBytes(const std::vector<RecordType>& records) {
  std::string bytes;
  bytes.reserve(records.size() * RecordType::kSize);
  for (const RecordType& r : records) bytes.append(reinterpret_cast<const char*>(r.data()), RecordType::kSize);
  return bytes;
}

template <typename RecordType>
void WriteRecords(const std::string& linuxPath, const std::vector<RecordType>& records) {
  WriteBytes(linuxPath, RecordBytes(records));
}

// The whole records of a file (a short last record is dropped).
template <typename RecordType>
std::vector<RecordType> ReadRecords(const std::string& linuxPath) {
  const std::string bytes = ReadBytes(linuxPath);
  std::vector<RecordType> records(bytes.size() / RecordType::kSize);
  for (std::size_t i = 0; i < records.size(); ++i)
    std::copy_n(bytes.data() + i * RecordType::kSize, RecordType::kSize, reinterpret_cast<char*>(records[i].data()));
  return records;
}

// One text of a language file: its colour attribute (0 = none) and its characters.
struct LanguageText {
  std::uint8_t attribute = 0;
  std::string text;
};

// The value a .RAL file stores for a text that starts at file position `position`: the
// reader takes "stored - stored / 256" as the position, so this is its inverse.
std::uint16_t RalStoredStart(std::uint32_t position);

// A .RAL file whose text n (from 1) is texts[n - 1].
std::string RalFileBytes(const std::vector<LanguageText>& texts);
// A .RAL file of `count` texts with the given numbers filled and every other text empty
// (attribute 0); count 0 means the highest number given.
std::string RalFileBytes(const std::map<std::uint16_t, LanguageText>& texts, std::uint16_t count = 0);

}  // namespace tolven::tools
