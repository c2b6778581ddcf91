// Every registered scheme against the scheme ID table: its ID, its name
// (misspellings included) and its source file name. A scheme added to the
// module adds its row here and at least one row to the nandhost run table
// (tests/nandhost/scheme_runs.txt); a registered ID without a row in
// either, a row without a registration, or a name or file that differs
// fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "tests/support/scheme_harness.h"
#include "tests/support/scheme_run_table.h"

namespace {

// One expected registration. Only the ID has to be unique: several IDs share a name, such as
// "Voicemate2" at 51 and 65, and there the file name is what tells the rows apart.
struct Row {
  uint32_t id;
  const char* name;
  const char* file;
};

// In ID order.
const Row kSchemeTable[] = {
    {0, "None", "BBMgr_None"},
    {1, "Skip Bad Blocks", "BBMgr_Skip"},
    {6, "Qualcomm MSM6100 style", "BBMgr_Qualcomm"},
    {9, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS"},
    {11, "File System style", "BBMgr_FS"},
    {16, "Samsung Windows CE style", "BBMgr_SamMS"},
    {21, "1000 Logical Block Skip", "BBMgr_1000_Logical_Block_Skip"},
    {23, "Thales Navigation Skip", "BBMgr_Thales_Nav_Skip"},
    {26, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF"},
    {28, "Samsung GBBM2_UPCB", "BBMgr_GBBM2_UPCB"},
    {33, "Samsung GBBM2", "BBMgr_GBBM2"},
    {39, "Skip PalmOne", "BBMgr_Skip_PalmOne"},
    {43, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS"},
    {51, "Voicemate2", "BBMgr_Voicemate2"},
    {53, "Techsonic Mode4 style", "BBMgr_MODE4"},
    {54, "1000 Logical Block Skip 2.0", "BBMgr_1000_Logical_Block_Skip_2"},
    {56, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS"},
    {60, "Skip with Specail Bad Block Mark", "BBMgr_Skip_BBMark"},
    {65, "Voicemate2", "BBMgr_Voicemate2_1_27"},
    {66, "Skip with Partition style", "BBMgr_Skip_Partition"},
    {72, "Techsonic Mode5 style", "BBMgr_MODE5"},
    {76, "Datalight FlashFX Pro 3.0", "BBMgr_Datalight_v3"},
    {77, "Samsung GBBM2.2 For PIA File", "BBMgr_GBBM2_PIA_RFS121"},
    {84, "Skip with DPS", "BBMgr_Skip_DPS"},
    {86, "BroadCom XOR Remapping", "BBMgr_BH200_Broadcom"},
    {88, "Skip_Inventec", "BBMgr_Skip_Inventec"},
    {93, "Palm MultiPartition", "BBMgr_Palm_MultiPartition"},
    {94, "Skip with Required Good Blocks", "BBMgr_Skip_RGB"},
    {95, "GBBM v2.2 for SMD Image Format", "BBMgr_GBBM22_SMDImageFormat"},
    {98, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC"},
    {99, "MTK File Trans format", "BBMgr_MTK"},
    {107, "Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PrivateArea"},
    {105, "Marvell File System", "BBMgr_Marvell"},
    {108, "Monahans BBM", "BBMgr_Monahans"},
    {111, "Samsung PocketMory Filesystem", "BBMgr_SAM_PocketMory"},
    {112, "AMAX GBBM v2.2", "BBMgr_GBBM22_AMAX"},
    {114, "X-Loader Skip", "BBMgr_X-Loader_Skip"},
    {115, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21"},
    {116, "Generic Multiple Partition", "BBMgr_GenericMPF"},
    {120, "Skip with Partition style", "BBMgr_Skip_Partition_OMAP_boot"},
    {127, "PAN No Map style", "BBMgr_PAN_No_Map"},
    {129, "NFC MPF", "BBMgr_NFC_ECC_Multiple_Partition"},
    {134, "Skip_MX31", "BBMgr_Skip_MX31"},
    {136, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF"},
    {138, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2"},
    {139, "Skip bad blocks MLC3", "BBMgr_Skip_MLC3"},
    {140, "BBM_ReadBack", "BBMgr_ReadBack"},
    {141, "TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3"},
    {142, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC"},
    {146, "EMP File System for SDKR2A", "BBMgr_EMP_SDKR2A"},
    {148, "WSP NAND Training", "BBMgr_MTK_WSP"},
    {149, "Skip with Partition style", "BBMgr_Skip_Partition_NO_OMAP_boot"},
    {150, "Magellan Navigation large blocks", "BBMgr_Magellan_Nav_Skip"},
    {152, "BBM ICERA", "BBMgr_ICERA"},
    {153, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC"},
    {156, "Mixed style Multiple Partition", "BBMgr_MixedStyleMPF"},
    {157, "MTK NAND FDM 4.5", "BBMgr_MTK_FDM45"},
    {160, "Multi-Partition w NFC an BBT", "BBMgr_NFC_GMPF_LinBBT"},
    {166, "Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS"},
    {169, "PAN No Map Config style", "BBMgr_PAN_No_Map_Config"},
    {172, "XSR with ADI solution", "BBMgr_ADI_XSR"},
    {173, "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT"},
    {174, "Motorola NAND", "BBMgr_Motorola_NAND"},
    {176, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4"},
    {177, "Skip_MX51", "BBMgr_Skip_MX51"},
    {178, "MTK WCT/SE2/CS5 Style", "BBMgr_MTK_WCT"},
    {181, "Skip with Atmel BBM Largepage", "BBMgr_Skip_Atmel_Largepage"},
    {182, "NComputing L300 0.4", "BBMgr_NC_L300_04"},
    {183, "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table"},
    {184, "Multiple Partition Uboot", "BBMgr_MPF_Uboot"},
    {186, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5"},
    {190, "Harman Multiple Partition style", "BBMgr_HarmanMPF"},
    {192, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC"},
    {197, "Skip_iMX51_2Kpage", "BBMgr_Skip_iMX51_2Kpage"},
    {201, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC"},
    {203, "Mixed style Multiple Partition", "BBMgr_PhoenixSkipType"},
    {206, "Datalight FlashFX Pro 3.3", "BBMgr_Datalight_v33"},
    {208, "FlashFX Pro 3.3 with BCM5892", "BBMgr_Datalight_v33_BCM5892"},
    {209, "Block 0 Only", "BBMgr_Block0Only"},
    {210, "Datalight FlashFX Pro 4.1", "BBMgr_Datalight_v41"},
    {212, "FlashFX Pro 4.1 with OMAP", "BBMgr_Datalight_v41_OMAP"},
    {213, "MTK_MTD_MP", "BBMgr_MTK_MTD_MP"},
    {214, "MTK_MTD_MP", "BBMgr_TD_HIFFS"},
    {215, "Skip with Partition V21 style", "BBMgr_Skip_Partition_V21"},
    {217, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP"},
    {219, "QMP with Special BB Mark", "BBMgr_QMPwithSpecialBBM"},
    {220, "Generic MPF NFC_IMX35_ECC & BBT", "BBMgr_GMPF_NFC_IMX35_BBT"},
    {221, "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2"},
    {222, "Lexmark RBA style", "BBMgr_Lexmark_RBA"},
};

// Holds its own copies of the two texts, so the map stays usable whatever happens later to the
// registry table it was read from.
struct Registered {
  std::string name;
  std::string file;
};

// Builds the actual side of the comparison by walking the registry table itself and putting three
// queries to each entry. It relies on each entry being a callable function that answers ID, name
// and file name. The checks are EXPECT_ because the ASSERT_ macros return without a value and
// cannot be used in a function that returns the map.
std::map<uint32_t, Registered> RegisteredSchemes() {
  std::map<uint32_t, Registered> out;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    BadBlockMgr::BBQueryFn query = BadBlockMgr::BBQ_Ptrs[i];
    void* id = nullptr;
    void* name = nullptr;
    void* file = nullptr;
    EXPECT_TRUE(query(BadBlockMgr::BB_QUERY_ID, &id));
    EXPECT_TRUE(query(BadBlockMgr::BB_QUERY_NAME, &name));
    EXPECT_TRUE(query(BadBlockMgr::BB_QUERY_FILENAME, &file));
    // The query hands back the ID through the same void* output as the texts, so it has to be
    // turned into a number before it can serve as a key.
    const uint32_t key = BBSchemeQueryId(id);
    // This must come before the assignment below. The map keeps one entry per ID, so a second
    // registration would silently replace the first and nothing after this loop could notice it.
    EXPECT_EQ(out.count(key), 0u) << "ID " << key << " registered twice";
    out[key] = {static_cast<const char*>(name), static_cast<const char*>(file)};
  }
  return out;
}

// Compares the two sides in both directions. The pass over the table finds rows without a
// registration and differing texts, and collects the IDs it saw; the pass over the registry then
// finds schemes whose ID was not collected.
TEST(RegistryTable, EveryRegisteredSchemeHasItsRowAndEveryRowIsRegistered) {
  const std::map<uint32_t, Registered> registered = RegisteredSchemes();
  std::set<uint32_t> rows;
  for (const Row& row : kSchemeTable) {
    SCOPED_TRACE(row.id);
    // The second member of the insert result is false when the ID is already in the set, so a
    // repeated row is reported even if both copies match the registration.
    EXPECT_TRUE(rows.insert(row.id).second) << "row repeated";
    const auto it = registered.find(row.id);
    // ASSERT_ is needed because the next two lines read through the iterator. It also ends the
    // test, so after one missing registration the remaining rows and the reverse pass do not run.
    ASSERT_NE(it, registered.end()) << "not registered";
    // One side is a std::string, so this compares the characters and not the addresses. Case,
    // blanks and misspellings all count.
    EXPECT_EQ(it->second.name, row.name);
    EXPECT_EQ(it->second.file, row.file);
  }
  for (const auto& [id, scheme] : registered) {
    EXPECT_EQ(rows.count(id), 1u) << "ID " << id << " (" << scheme.name << ") has no row";
  }
}

// Same two-way comparison against the run table. A scheme may have several runs there, so repeated
// IDs simply fall together in the set and only presence is checked.
TEST(RegistryTable, EveryRegisteredSchemeHasANandhostRunAndEveryRunIsRegistered) {
  const std::map<uint32_t, Registered> registered = RegisteredSchemes();
  std::set<uint32_t> runs;
  for (const auto& row : testsupport::LoadSchemeRuns(testsupport::SchemeRunTablePath())) {
    runs.insert(row.id);
    // The failure text carries the line of the run table, because the ID alone may occur in
    // several rows. The loop goes on, so one run reports all the unregistered IDs.
    EXPECT_EQ(registered.count(row.id), 1u) << "run table line " << row.line << ": ID " << row.id
                                            << " is not registered";
  }
  for (const auto& [id, scheme] : registered) {
    EXPECT_EQ(runs.count(id), 1u) << "ID " << id << " (" << scheme.name << ") has no nandhost run row";
  }
}

// Every error raised through a scheme object names the scheme's registered
// file, also one that shared code (the base, a family, bbm/common) raises
// on its behalf: each scheme is built with no features, powered up and
// asked for a block past the device, and whatever it raises on the way is
// checked.
TEST(RegistryTable, ErrorsRaisedThroughASchemeNameItsRegisteredFile) {
  // A new harness for each scheme keeps features, log and raised errors of one scheme from
  // reaching the next.
  for (const auto& [id, scheme] : RegisteredSchemes()) {
    SCOPED_TRACE(testing::Message() << "ID " << id << " " << scheme.file);
    bbmtest::SchemeHarness h;
    // The registered file name has no extension while the error carries one, so "BBMgr_FS" is
    // compared as "BBMgr_FS.cpp".
    const std::string want = scheme.file + ".cpp";
    // The three steps form a chain in which each runs only if the one before raised nothing. A
    // scheme refused during Create leaves no object to power up or to translate with, and the
    // first error is the one that gets checked.
    auto err = bbmtest::SchemeHarness::Raised([&] { h.Create(id); });
    if (!err) err = bbmtest::SchemeHarness::Raised([&] { h.PowerUp({}); });
    // The block number is taken from the built scheme inside the lambda, so it is read only once
    // Create has succeeded. On a device of 2048 blocks the request is for block 2049.
    if (!err) err = bbmtest::SchemeHarness::Raised([&] { h.Translate(h.Scheme().m_dev_blocks + 1); });
    // Raising nothing in all three steps is accepted: the test fixes which file an error names and
    // does not demand that there be an error.
    if (err) {
      EXPECT_STREQ(err->file, want.c_str()) << err->code << " " << err->text;
    }
  }
}

}  // namespace
