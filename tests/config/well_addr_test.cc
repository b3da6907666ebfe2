/*
 * Loads GT.cfg texts through ReadGTP and checks which well name each device address then gets.
 * ReadGTP fills the library's table and sets Postion, the number of leading entries that
 * ReadJinghao searches; a single blank as the name means no well. Table and Postion outlive a
 * call, so the fixture resets the library around each test and the table-driven tests reset it
 * before each case. The main test also holds ReadJinghao against LookupWellName and
 * ReadFolderWellAddresses, which must agree with it.
 */
#include "config/well_addr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "interface/library.h"
#include "platform/module_state.h"
#include "tervolin/tervolin.h"
#include "tervolin/well_addresses.h"
#include "testing/test_support.h"

namespace {

using tervolin::testing::ToGbk;
using tervolin::testing::ToUtf8;
using tervolin::testing::WriteFileBytes;

class WellAddrTest : public ::testing::Test {
 protected:
  void SetUp() override { tervolin::ResetLibraryForTesting(); }
  void TearDown() override { tervolin::ResetLibraryForTesting(); }

  // GT.cfg is GBK; the cases are written in UTF-8.
  static void WriteGtCfg(const std::string& utf8) { WriteFileBytes("GT.cfg", ToGbk(utf8)); }
  static std::string Name(unsigned short address) { return ToUtf8(ReadJinghao(address).str()); }
  static const tervolin::WellAddrEntry& Entry(int i) { return tervolin::Lib().wells.entries[i]; }

  tervolin::testing::ScopedTempCwd cwd_;
};

// The high byte comes first: Addr(1, 5) is 256 + 5 = 261, while 1281 is Addr(5, 1), the same bytes
// swapped. low must be 0 to 255, or its upper bits would run into high.
constexpr unsigned short Addr(int high, int low) {
  return static_cast<unsigned short>(high << 8 | low);
}

std::string ManyEntries(int announced, int lines) {
  std::string text = std::to_string(announced) + "\n";
  for (int i = 0; i < lines; ++i) {
    text += "W" + std::to_string(i) + ";" + std::to_string(i / 256) + ";T;" +
            std::to_string(i % 256) + ";x\n";
  }
  return text;
}

struct GtCfgCase {
  std::string name;
  std::string file;  // UTF-8, written as GBK
  // Value of Postion after the load: the announced count held to 0..1024, not the number of lines
  // found.
  int postion;
  std::vector<std::pair<unsigned short, std::string>> lookups;  // address -> name (UTF-8)
};

TEST_F(WellAddrTest, GtCfgCases) {
  const std::string long_name(3000, 'N');
  // Address 0 is looked up in several cases because an entry left zeroed would answer to it. In
  // the case beyond a byte, 257 cut to 8 bits is 1 and 261 is 5, so with truncation either line
  // would answer to Addr(1, 5).
  const std::vector<GtCfgCase> cases = {
      {"example file",
       "2\nW1;1;T;5;使能\nW2;1;T;6;x\n",
       2,
       {{261, "W1"}, {262, "W2"}, {1281, " "}, {0, " "}}},
      {"runs of separators and separators at the ends",
       "1\n;;W3;;;1;;T;;7;;使能;;\n",
       1,
       {{Addr(1, 7), "W3"}}},
      {"duplicate address: the earlier line wins",
       "3\nA;1;T;5;x\nB;1;T;5;使能\nC;2;T;5;x\n",
       3,
       {{Addr(1, 5), "A"}, {Addr(2, 5), "C"}}},
      {"fewer lines than announced", "3\nA;1;T;5;x\n", 3, {{Addr(1, 5), "A"}, {0, " "}}},
      {"first line 0", "0\nA;1;T;5;x\n", 0, {{Addr(1, 5), " "}, {0, " "}}},
      {"empty file", "", 0, {{0, " "}}},
      {"first line without digits", "two\nA;1;T;5;x\n", 0, {{Addr(1, 5), " "}}},
      {"first line with blanks, sign and trailing text",
       "  +2 wells\nA;1;T;5;x\nB;1;T;6;x\n",
       2,
       {{Addr(1, 6), "B"}}},
      {"negative first line", "-3\nA;1;T;5;x\n", 0, {{Addr(1, 5), " "}}},
      {"CR LF line ends",
       "2\r\nA;1;T;5;使能\r\nB;1;T;6;x\r\n",
       2,
       {{Addr(1, 5), "A"}, {Addr(1, 6), "B"}}},
      {"last line without line end", "1\nA;1;T;5;x", 1, {{Addr(1, 5), "A"}}},
      {"blanks belong to the fields", "1\n W1 ; 1;T; 5;使能\n", 1, {{Addr(1, 5), " W1 "}}},
      {"Chinese well name", "1\n北一井;3;T;4;使能\n", 1, {{Addr(3, 4), "北一井"}}},
      {"a disabled well still names its address", "1\nA;1;T;5;禁用\n", 1, {{Addr(1, 5), "A"}}},
      {"numbers beyond a byte never match",
       "2\nA;257;T;5;x\nB;1;T;261;x\n",
       2,
       {{Addr(1, 5), " "}, {Addr(1, 4), " "}}},
      {"unparsable number reads as 0", "1\nA;x;T;5;x\n", 1, {{Addr(0, 5), "A"}}},
      {"short and empty lines name no device",
       "5\nA\nB;0\nC;0;T\n\n;;;\n",
       5,
       {{0, " "}, {Addr(0, 255), " "}, {Addr(255, 0), " "}}},
      {"more than 1024 entries loads 1024",
       ManyEntries(1500, 1500),
       tervolin::kWellAddrCapacity,
       {{Addr(0, 0), "W0"}, {Addr(3, 255), "W1023"}, {Addr(4, 0), " "}}},
      {"over-long line is read whole",
       "2\n" + long_name + ";1;T;5;x\nB;1;T;6;x\n",
       2,
       {{Addr(1, 5), long_name}, {Addr(1, 6), "B"}}},
  };
  for (const GtCfgCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps a case that loads little or nothing from finding the wells of the case before.
    tervolin::ResetLibraryForTesting();
    WriteGtCfg(c.file);
    ReadGTP();
    EXPECT_EQ(Postion, c.postion);
    for (const auto& [address, name] : c.lookups) {
      EXPECT_EQ(Name(address), name) << "address " << address;
      EXPECT_EQ(ToUtf8(tervolin::LookupWellName(tervolin::Lib().wells, Postion, address).str()),
                name)
          << "address " << address;
    }
    // The folder's table, read without the library's: the name of every
    // address as ReadJinghao gives it.
    auto folder = tervolin::ReadFolderWellAddresses(".");
    ASSERT_TRUE(folder.ok()) << folder.status().message();
    // Every address starts as the blank that ReadJinghao gives for no well. The loop below lets a
    // later element win, so with a duplicate address the folder's list may not hold the second
    // name: B after A would end as B while ReadJinghao says A.
    std::vector<std::string> names(0x10000, " ");
    for (const tervolin::WellAddressName& w : *folder) names[w.address] = w.well;
    // unsigned, since an unsigned short wraps from 65535 to 0 and the loop would never end.
    for (unsigned a = 0; a <= 0xFFFF; ++a) {
      if (names[a] != ReadJinghao(static_cast<unsigned short>(a)).str()) {
        ADD_FAILURE() << "address " << a << ": " << ToUtf8(names[a]);
        break;
      }
    }
  }
  EXPECT_EQ(tervolin::CurrentModuleState(), nullptr);
  std::filesystem::remove("GT.cfg");
  EXPECT_EQ(tervolin::ReadFolderWellAddresses(".").status().code(), tervolin::ErrorCode::kNotFound);
}

struct FieldCase {
  std::string name;
  std::string line;  // UTF-8
  std::string want_name;
  int addr_high;
  std::string tag;
  int addr_low;
  // 1 only when the fifth field is exactly 使能; a trailing blank already makes it 0.
  int enabled;
};

// The fields each kind of line gives its entry. A field the line lacks is
// empty, or -1 for the address bytes, so it cannot match any device.
TEST_F(WellAddrTest, LineFields) {
  const std::vector<FieldCase> cases = {
      {"empty field between separators vanishes", "W3;;1;T;7;使能", "W3", 1, "T", 7, 1},
      {"fields after the fifth are ignored", "A;1;T;5;使能;x;9", "A", 1, "T", 5, 1},
      {"fifth field compared byte for byte", "A;1;T;5;使能 ", "A", 1, "T", 5, 0},
      {"fifth field other text", "A;1;T;5;x", "A", 1, "T", 5, 0},
      {"four fields", "A;1;T;5", "A", 1, "T", 5, 0},
      {"three fields", "A;1;T", "A", 1, "T", -1, 0},
      {"two fields", "A;1", "A", 1, "", -1, 0},
      {"one field", "A", "A", -1, "", -1, 0},
      {"empty line", "", "", -1, "", -1, 0},
      {"separators only", ";;;", "", -1, "", -1, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    tervolin::ResetLibraryForTesting();
    WriteGtCfg("1\n" + c.line + "\n");
    ReadGTP();
    // Even an empty line uses up the announced entry, so Postion is 1 in every case.
    ASSERT_EQ(Postion, 1);
    const tervolin::WellAddrEntry& e = Entry(0);
    EXPECT_EQ(ToUtf8(e.Name.str()), c.want_name);
    EXPECT_EQ(e.AddrHigh, c.addr_high);
    EXPECT_EQ(ToUtf8(e.Tag.str()), c.tag);
    EXPECT_EQ(e.AddrLow, c.addr_low);
    EXPECT_EQ(e.Enabled, c.enabled);
  }
}

TEST_F(WellAddrTest, NothingLoadedNamesNoWell) {
  EXPECT_EQ(Postion, 0);
  EXPECT_EQ(Name(0), " ");
  EXPECT_EQ(Name(261), " ");
}

TEST_F(WellAddrTest, MissingOrUnreadableFileChangesNothing) {
  WriteGtCfg("2\nW1;1;T;5;使能\nW2;1;T;6;x\n");
  ReadGTP();
  ASSERT_EQ(Postion, 2);

  std::filesystem::remove("GT.cfg");
  ReadGTP();
  EXPECT_EQ(Postion, 2);
  EXPECT_EQ(Name(261), "W1");
  EXPECT_EQ(Name(262), "W2");

  // A GT.cfg that opens but cannot be read (a folder) is no file either.
  std::filesystem::create_directory("GT.cfg");
  ReadGTP();
  EXPECT_EQ(Postion, 2);
  EXPECT_EQ(Name(262), "W2");
}

// A reload replaces the first entries whole: an entry never keeps a value
// of an earlier load, and entries from the new Postion on are not reached.
TEST_F(WellAddrTest, ReloadKeepsNothingOfTheEarlierLoad) {
  WriteGtCfg("3\nW1;1;T;5;使能\nW2;1;T;6;x\nW3;1;T;7;x\n");
  ReadGTP();
  ASSERT_EQ(Name(Addr(1, 7)), "W3");

  // The first line gives a name without address bytes and the second gives nothing. If old bytes
  // stayed in entry 0, Addr(1, 5) would now answer W9; the third entry may still hold W3, but it
  // lies beyond Postion 2.
  WriteGtCfg("2\nW9\n\n");
  ReadGTP();
  EXPECT_EQ(Postion, 2);
  EXPECT_EQ(Name(Addr(1, 5)), " ");
  EXPECT_EQ(Name(Addr(1, 6)), " ");
  EXPECT_EQ(Name(Addr(1, 7)), " ");
  EXPECT_EQ(Name(0), " ");
  EXPECT_EQ(Entry(0).Enabled, 0);
  EXPECT_TRUE(Entry(0).Tag.IsEmpty());
  EXPECT_TRUE(Entry(1).Name.IsEmpty());

  // A changed file takes effect at the next call.
  WriteGtCfg("1\nW1;1;T;7;x\n");
  ReadGTP();
  EXPECT_EQ(Postion, 1);
  EXPECT_EQ(Name(Addr(1, 7)), "W1");
}

// Postion is the host's to write as well; a value outside the table must
// not lead a lookup outside it.
TEST_F(WellAddrTest, LookupStaysInsideTheTableWhateverPostionSays) {
  WriteGtCfg("1\nW1;1;T;5;x\n");
  ReadGTP();
  for (const int postion : {-1, tervolin::kWellAddrCapacity + 1, 1 << 30}) {
    SCOPED_TRACE("Postion " + std::to_string(postion));
    Postion = postion;
    // No loaded line has this address, so the search cannot end early and runs as far as Postion
    // lets it.
    EXPECT_EQ(Name(Addr(9, 9)), " ");
  }
  Postion = 1 << 30;
  // A value above the capacity searches the whole table, so W1 is still found, while a negative
  // one searches nothing.
  EXPECT_EQ(Name(Addr(1, 5)), "W1");
  Postion = -1;
  EXPECT_EQ(Name(Addr(1, 5)), " ");
}

}  // namespace
