/*
 * Checks how template catalogue rows of the form file;title;info are split, kept sorted, stored as
 * a settings section and read back, and how list column widths are parsed and formatted.
 * SaveCatalogue and LoadCatalogue go through the same ProfileFile, so what is saved is read
 * straight back.
 */
#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/profile_file.h"
#include "temp_dir.h"

namespace quillory {
namespace {

TEST(Catalogue, RowsSplitIntoThreeColumns) {
    using Columns = std::array<std::string, 3>;
    EXPECT_EQ(CatalogueColumns(MakeCatalogueRow("ENBirthday.htm", "Birthday", "A short letter")),
              (Columns {"ENBirthday.htm", "Birthday", "A short letter"}));
    // Only the first three parts count: a fourth part is dropped, and missing parts come back
    // empty.
    EXPECT_EQ(CatalogueColumns("ENa.htm;Birth;day;info"), (Columns {"ENa.htm", "Birth", "day"}));
    EXPECT_EQ(CatalogueColumns("ENa.htm"), (Columns {"ENa.htm", "", ""}));
}

TEST(Catalogue, KeepsRowsSortedWithoutRegardToCase) {
    CatalogueRows rows;
    // The rows are added out of order; A;x;y and a;x;y are equal without case, and both are kept.
    for (const char* row : {"b;x;y", "A;x;y", "c;x;y", "a;x;y"}) rows.Add(row);
    EXPECT_EQ(rows.Rows(), (std::vector<std::string> {"A;x;y", "a;x;y", "b;x;y", "c;x;y"}));
    // FindIgnoringCase gives the sorted index of a match, and nothing when any letter differs,
    // here z against y.
    EXPECT_EQ(rows.FindIgnoringCase("B;X;Y"), 2u);
    EXPECT_FALSE(rows.FindIgnoringCase("b;x;z"));
}

TEST(Catalogue, StoresSixteenRowsAndReadsUpToTheFirstGap) {
    testing::TempDir dir;
    ProfileFile settings(dir.Write("qlr.ini", "[Templates]\r\nlast=/t/ENa.htm\r\nListBoxData=1,2,3\r\n[Run]\r\nNumber=3\r\n"));
    CatalogueRows rows;
    // 17 rows, ENq down to ENa, which is one more than the catalogue stores.
    for (int i = 0; i < 17; ++i) rows.Add("EN" + std::string(1, static_cast<char>('q' - i)) + ".htm;T;I");
    SaveCatalogue(settings, rows);
    // The old key vanishes with the replaced section, while the Run section is left in place.
    EXPECT_EQ(settings.ReadString("Templates", "last", "gone"), "gone") << "the whole section is replaced";
    EXPECT_EQ(settings.ReadInteger("Run", "Number", 0), 3);

    CatalogueRows loaded;
    LoadCatalogue(settings.Read(), loaded);
    ASSERT_EQ(loaded.Rows().size(), 16u);
    EXPECT_EQ(loaded.Rows().front(), "ENa.htm;T;I");
    EXPECT_EQ(loaded.Rows().back(), "ENp.htm;T;I") << "the alphabetically last row is not stored";

    // An empty MRU3 is the first gap, so loading stops after MRU0 to MRU2.
    settings.Update([](ProfileDocument& d) { return d.WriteString("Templates", "MRU3", ""); });
    LoadCatalogue(settings.Read(), loaded);
    EXPECT_EQ(loaded.Rows().size(), 3u);
}

TEST(Catalogue, ColumnWidthsFallBackPerColumn) {
    const std::vector<int> design {191, 191, 191};
    EXPECT_EQ(ParseColumnWidths("100,120,140", design), (std::vector<int> {100, 120, 140}));
    // When no entry is usable, every column falls back to its design width; usable leading entries
    // are kept, as 80,x shows.
    EXPECT_EQ(ParseColumnWidths("a,b,,7000", design), design);
    EXPECT_EQ(ParseColumnWidths("80,x", design), (std::vector<int> {80, 191, 191}));
    EXPECT_EQ(ParseColumnWidths("", design), design);
    EXPECT_EQ(FormatColumnWidths({80, 90, 100}), "80,90,100");
}

} // namespace
} // namespace quillory
