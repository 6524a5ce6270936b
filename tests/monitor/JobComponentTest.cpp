// Per-job status files: records written to a real folder and read back byte by byte.

#include "JobComponent.h"
#include "Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<BYTE>;

// A settings record from its job-tracking version on, with the places the component reads.
TBytes MakeSettings(BYTE bVersion, const std::string& strFolder, WORD wFolderOffset = 0) {
  // The record starts as 1800 zero bytes, so every text copied in stays terminated and unset
  // fields read as 0. The fields go at: version 0, settings text 2, folder 68, job name 328,
  // client text 596, client machine 636 and folder-offset WORD 670.
  TBytes settings(1800, 0);
  settings[0] = bVersion;
  auto putText = [&](size_t nOffset, const std::string& strText) {
    // Each copy includes the terminator, so "Job name" takes 9 bytes from 328.
    memcpy(settings.data() + nOffset, strText.c_str(), strText.size() + 1);
  };
  putText(2, "Settings text");
  putText(68, strFolder);
  putText(328, "Job name");
  putText(596, "Client text");
  putText(636, "Client machine");
  // Tests that leave the offset at 0 expect the folder text to be used exactly as written.
  memcpy(settings.data() + 670, &wFolderOffset, sizeof(wFolderOffset));
  return settings;
}

template <class T>
T ReadAt(const TBytes& record, size_t nOffset) {
  // memcpy allows reads at unaligned offsets such as 142; values come back in host byte order.
  T value{};
  memcpy(&value, record.data() + nOffset, sizeof(T));
  return value;
}

std::string TextAt(const TBytes& record, size_t nOffset) {
  // The text runs up to the first zero byte at or after nOffset.
  return reinterpret_cast<const char*>(record.data() + nOffset);
}

// The values mix zeros with non-zeros, including negatives, so the -11 test can tell which ones
// change. Each SHORT is stored as a LONG, so -2 reads back as -2 at offset 184.
const SHORT g_anValues[JOB_STATUS_VALUE_COUNT] = {5, -2, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 10050, 0, 10101, 0, 0, 0, -1};

// Each test writes its records into a folder of its own, which it removes afterwards.
class JobComponentTest : public testing::Test {
protected:
  void SetUp() override { MakeFolder(fs::temp_directory_path()); }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(m_folder, error);
  }
  void MakeFolder(const fs::path& parent) {
    // The process id and tick count keep concurrent runs from sharing a folder. MakeFolder
    // replaces m_folder, so a test that calls it again must remove the first folder itself.
    m_strName = "JobComponentTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    m_folder = parent / m_strName;
    fs::create_directories(m_folder);
  }

  // The records written since the last call, removed from the folder as the status application does.
  std::vector<TBytes> TakeRecords() {
    std::vector<TBytes> vecRecords;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
      std::string strName = entry.path().filename().string();
      EXPECT_EQ("TEM", strName.substr(0, 3));
      EXPECT_EQ(".tmp", strName.substr(strName.size() - 4));
      {
        std::ifstream file(entry.path(), std::ios::binary);
        vecRecords.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
      fs::remove(entry.path());
    }
    return vecRecords;
  }

  std::string m_strName;
  fs::path m_folder;
  // One component serves the whole test, so a later Init call reconfigures the same object.
  TJobComponent m_component;
};

TEST_F(JobComponentTest, RecordHoldsTheJobAtItsOffsets) {
  TBytes settings = MakeSettings(3, m_folder.string());
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  EXPECT_STREQ("Job name", m_component.GetJobName());
  ASSERT_TRUE(m_component.StoreJobStatus(0x12345678, JOB_STARTED, 1, 1201, g_anValues));

  std::vector<TBytes> vecRecords = TakeRecords();
  ASSERT_EQ(1u, vecRecords.size());
  const TBytes& record = vecRecords[0];
  // A record without read-back data is a fixed 1144 bytes. Its first WORD holds the record's
  // length and its second the length of the appended data.
  ASSERT_EQ(1144u, record.size());
  EXPECT_EQ(1144, ReadAt<WORD>(record, 0));
  EXPECT_EQ(0, ReadAt<WORD>(record, 2));
  EXPECT_EQ("Settings text", TextAt(record, 4));
  EXPECT_EQ(1, ReadAt<WORD>(record, 68));
  EXPECT_EQ(0x12345678u, ReadAt<DWORD>(record, 72));
  EXPECT_EQ(JOB_STARTED, ReadAt<WORD>(record, 76));
  EXPECT_EQ("Client text", TextAt(record, 78));
  EXPECT_EQ("Client machine", TextAt(record, 142));
  EXPECT_EQ(1201, ReadAt<LONG>(record, 176));
  // Each status value takes 4 bytes, starting at 180.
  for (size_t i = 0; i < JOB_STATUS_VALUE_COUNT; ++i) EXPECT_EQ(g_anValues[i], ReadAt<LONG>(record, 180 + 4 * i));
  // The wide text given to Init sits at 372.
  EXPECT_EQ(L"Line 1", std::wstring(reinterpret_cast<const wchar_t*>(record.data() + 372)));

  // Every byte the layout does not name is zero.
  TBytes expectedZero = record;
  // Each width covers a text plus its terminator, e.g. "Settings text" is 13 + 1 = 14 bytes, and
  // {72, 6} covers the DWORD job id plus the WORD state. Zeroing every named field and comparing
  // with all zeros proves no other byte was set.
  for (auto [nOffset, cbField] : std::vector<std::pair<size_t, size_t>>{
           {0, 4}, {4, 14}, {68, 2}, {72, 6}, {78, 12}, {142, 15}, {176, 4 + 4 * JOB_STATUS_VALUE_COUNT}, {372, 12}})
    memset(expectedZero.data() + nOffset, 0, cbField);
  EXPECT_EQ(TBytes(1144, 0), expectedZero);
}

TEST_F(JobComponentTest, ReadsOnlyTheFieldsTheGivenLengthCovers) {
  // Beyond 598 bytes: no client texts and no folder offset, however the bytes there read.
  TBytes settings = MakeSettings(3, m_folder.string(), 5);
  ASSERT_TRUE(m_component.Init(settings.data(), 598, L"Line 1"));
  EXPECT_EQ(m_folder.string(), m_component.GetFolder());
  ASSERT_TRUE(m_component.StoreJobStatus(1, JOB_STARTED, 1, 0, g_anValues));

  char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // The buffer holds chars, so its byte size is its character count.
  DWORD cchComputer = sizeof(szComputer);
  ASSERT_TRUE(GetComputerNameA(szComputer, &cchComputer));
  std::vector<TBytes> vecRecords = TakeRecords();
  ASSERT_EQ(1u, vecRecords.size());
  EXPECT_EQ("", TextAt(vecRecords[0], 78));
  // With the client machine out of range, the record carries this computer's name instead.
  EXPECT_EQ(szComputer, TextAt(vecRecords[0], 142));

  // A length that ends inside the folder text cuts it short, to a folder that does not exist.
  EXPECT_FALSE(m_component.Init(settings.data(), 68 + 4, L"Line 1"));
  // After a failed Init, stores are refused and no file is written.
  EXPECT_FALSE(m_component.StoreJobStatus(1, JOB_SENT, 2, 0, g_anValues));
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(JobComponentTest, IdenticalStoresWriteOneRecord) {
  TBytes settings = MakeSettings(3, m_folder.string());
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  EXPECT_TRUE(m_component.StoreJobStatus(7, JOB_STARTED, 1, 0, g_anValues));
  // The same arguments a second time return false and leave no second file.
  EXPECT_FALSE(m_component.StoreJobStatus(7, JOB_STARTED, 1, 0, g_anValues));
  EXPECT_EQ(1u, TakeRecords().size());
}

// When a store repeats the last code (1201 both times), the record puts -11 at the code and at
// each non-zero value; zero values stay 0.
TEST_F(JobComponentTest, UnchangedStatusCodeAndValuesReadMinusEleven) {
  TBytes settings = MakeSettings(3, m_folder.string());
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  ASSERT_TRUE(m_component.StoreJobStatus(7, JOB_STARTED, 1, 1201, g_anValues));
  TakeRecords();
  ASSERT_TRUE(m_component.StoreJobStatus(7, JOB_SENT, 2, 1201, g_anValues));  // only the state changed

  std::vector<TBytes> vecRecords = TakeRecords();
  ASSERT_EQ(1u, vecRecords.size());
  EXPECT_EQ(JOB_SENT, ReadAt<WORD>(vecRecords[0], 76));
  EXPECT_EQ(-11, ReadAt<LONG>(vecRecords[0], 176));
  for (size_t i = 0; i < JOB_STATUS_VALUE_COUNT; ++i)
    EXPECT_EQ(g_anValues[i] ? -11 : 0, ReadAt<LONG>(vecRecords[0], 180 + 4 * i)) << i;

  // A new code writes the values as they are again.
  ASSERT_TRUE(m_component.StoreJobStatus(7, JOB_SENT, 2, 1202, g_anValues));
  vecRecords = TakeRecords();
  ASSERT_EQ(1u, vecRecords.size());
  EXPECT_EQ(1202, ReadAt<LONG>(vecRecords[0], 176));
  EXPECT_EQ(-2, ReadAt<LONG>(vecRecords[0], 184));
}

TEST_F(JobComponentTest, FolderOffsetBeyond260LeavesTheComponentInactive) {
  // 261 is the smallest rejected offset and 0xFFFF the largest possible one.
  for (WORD wOffset : {WORD(261), WORD(0xFFFF)}) {
    TBytes settings = MakeSettings(3, m_folder.string(), wOffset);
    EXPECT_FALSE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1")) << wOffset;
    EXPECT_FALSE(m_component.IsActive());
    EXPECT_FALSE(m_component.StoreJobStatus(7, JOB_STARTED, 1, 0, g_anValues));
  }
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(JobComponentTest, FolderOffsetStandsForTheApplicationDataFolder) {
  std::wstring strAppData;
  ASSERT_TRUE(GetCommonAppDataFolder(strAppData));
  // TearDown removes only the latest m_folder, so the temporary folder is removed here before
  // MakeFolder replaces it.
  fs::remove_all(m_folder);
  MakeFolder(strAppData);

  // The driver's "D:\Shared" part becomes the application-data folder.
  TBytes settings = MakeSettings(2, "D:\\Shared\\" + m_strName, 9);
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  EXPECT_EQ(m_folder.string(), m_component.GetFolder());
  EXPECT_TRUE(m_component.StoreJobStatus(7, JOB_STARTED, 1, 0, g_anValues));
  EXPECT_EQ(1u, TakeRecords().size());

  // Version 1 records name the folder as it is.
  settings = MakeSettings(1, "D:\\Shared\\" + m_strName, 9);
  // Version 1 ignores the offset, so that literal path is used and Init fails.
  EXPECT_FALSE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  EXPECT_STREQ(("D:\\Shared\\" + m_strName).c_str(), m_component.GetFolder());

  // An offset past the end of the text replaces the whole text, and no more.
  settings = MakeSettings(2, "C:\\x", 200);
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  EXPECT_EQ(fs::path(strAppData).string(), m_component.GetFolder());
}

TEST_F(JobComponentTest, ReadBackDataGoesIntoTheNextRecordOnly) {
  TBytes settings = MakeSettings(3, m_folder.string());
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  TBytes data(100);
  // The bytes 1 to 100 make any shifted or truncated copy show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i + 1);
  EXPECT_EQ(100u, m_component.SetData(data.data(), static_cast<DWORD>(data.size())));
  ASSERT_TRUE(m_component.StoreJobStatus(7, JOB_SENT, 2, 0, g_anValues));
  // A different state makes this store a new record, and the data has already been used by the
  // previous one.
  ASSERT_TRUE(m_component.StoreJobStatus(7, JOB_SENT_IN_PART, 2, 0, g_anValues));

  std::vector<TBytes> vecRecords = TakeRecords();
  ASSERT_EQ(2u, vecRecords.size());
  // Directory order is unspecified, so the records are sorted largest first: 1144 + 100 = 1244
  // bytes with the data, 1144 without.
  std::sort(vecRecords.begin(), vecRecords.end(), [](const TBytes& a, const TBytes& b) { return a.size() > b.size(); });
  ASSERT_EQ(1244u, vecRecords[0].size());
  EXPECT_EQ(100, ReadAt<WORD>(vecRecords[0], 2));
  EXPECT_EQ(data, TBytes(vecRecords[0].begin() + 1144, vecRecords[0].end()));
  EXPECT_EQ(1144u, vecRecords[1].size());
  EXPECT_EQ(0, ReadAt<WORD>(vecRecords[1], 2));
  EXPECT_EQ(JOB_SENT_IN_PART, ReadAt<WORD>(vecRecords[1], 76));
}

TEST_F(JobComponentTest, ReadBackDataBeyond2048BytesIsCutToFit) {
  TBytes settings = MakeSettings(3, m_folder.string());
  ASSERT_TRUE(m_component.Init(settings.data(), static_cast<DWORD>(settings.size()), L"Line 1"));
  TBytes data(5000, 0xAB);
  // SetData returns how many bytes it kept: 5000 are cut to 2048.
  EXPECT_EQ(2048u, m_component.SetData(data.data(), static_cast<DWORD>(data.size())));
  ASSERT_TRUE(m_component.StoreJobStatus(7, JOB_SENT, 2, 0, g_anValues));

  std::vector<TBytes> vecRecords = TakeRecords();
  ASSERT_EQ(1u, vecRecords.size());
  // The record is 1144 + 2048 = 3192 bytes.
  EXPECT_EQ(1144u + 2048u, vecRecords[0].size());
  EXPECT_EQ(2048, ReadAt<WORD>(vecRecords[0], 2));
}

TEST_F(JobComponentTest, WriteRecordFileReportsTheWindowsError) {
  const BYTE abRecord[4] = {1, 2, 3, 4};
  // An empty folder name fails with ERROR_PATH_NOT_FOUND; the return value is the Windows error,
  // or 0 on success.
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), TJobComponent::WriteRecordFile("", abRecord, sizeof(abRecord)));
  EXPECT_NE(0u, TJobComponent::WriteRecordFile((m_folder / "missing").string().c_str(), abRecord, 4));
  EXPECT_EQ(0u, TJobComponent::WriteRecordFile(m_folder.string().c_str(), abRecord, sizeof(abRecord)));
  std::vector<TBytes> vecRecords = TakeRecords();
  ASSERT_EQ(1u, vecRecords.size());
  EXPECT_EQ(TBytes(std::begin(abRecord), std::end(abRecord)), vecRecords[0]);
}

}  // namespace
