// The device list's round trip through a spreadsheet: exported with AttAll's
// columns, edited as a spreadsheet writes (CR LF, quoted commas, quotes and
// line breaks), imported back with exactly the edited attributes written, by
// the rules of "更新", as one undo step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "kvdut/drawing/session_drawing.h"

namespace {

using testdxf::sjis;

// The order counts: with_data pairs values with these tags by position, and the expected texts
// below, such as "CMT1=a|CMT2=|CNT=1a", rely on neighbours staying neighbours.
constexpr const char *kDataTags[] = {"CMT1", "CMT2", "CNT", "TYPE", "VOLT", "MAKER"};
// Defines kvd_ryupdate_ss so that it only keeps the selection it is given in the global received
// and prints its own name. Tests read received to learn what an import handed over, or that it
// handed over nothing. The closing (princ) keeps a return value from being printed.
const char *kRecordUpdate = "(defun kvd_ryupdate_ss (s) (setq received s) (princ \"kvd_ryupdate_ss\") (princ))";

// The drawing the tests share: relays CR1 and CR2 and lamp PL1, with a frame whose DWGNO fills the
// last column of each exported row. The handles are kept because CSV rows name their device by
// handle. The expected export rows and attribute texts repeat these values, so a change here has
// to be carried into them.
struct Devices {
  testdxf::Builder b;
  std::string relay, lamp, other;
  Devices() {
    for (const char *name : {"KVDCR0001", "KVDPL0001"}) {
      auto &block = b.block(name);
      block.attdef("NAME0", {0, 10});
      double y = 0;
      // Stacks the tags downwards, the first at y = -5 and the sixth at -30, clear of NAME0 at 10.
      for (const char *tag : kDataTags) block.attdef(tag, {0, y -= 5});
    }
    auto &frame = b.block("ZUWAKU_A3");
    frame.attdef("SIZE", {5, 5});
    frame.attdef("DWGNO", {260, 10});
    b.insert("ZUWAKU_A3", {0, 0}).attrib("SIZE", "420,297").attrib("DWGNO", "E-1");
    relay = with_data(b.insert("KVDCR0001", {20, 20}).attrib("NAME0", "CR1"), {"a", "", "1a", "MY2", "DC24V", "OMRON"});
    // The colour is put in through sjis() and is expected back as UTF-8 in the export. The lamp
    // stands between the two relays in drawing order, which lets the export test tell sorting by
    // kind from drawing order.
    lamp = with_data(b.insert("KVDPL0001", {60, 20}).attrib("NAME0", "PL1"),
                     {"", "", sjis("赤"), "APN", "AC100V", "IDEC"});
    other = with_data(b.insert("KVDCR0001", {100, 20}).attrib("NAME0", "CR2"), {"x", "y", "2c", "MY4", "", ""});
  }
  // Values go to kDataTags by position, so there may be at most as many values as tags; an empty
  // string still adds its attribute, with an empty value. Returns the handle of the device it was
  // given.
  static std::string with_data(testdxf::Ent &device, std::vector<std::string> values) {
    for (size_t k = 0; k < values.size(); ++k) device.attrib(kDataTags[k], values[k]);
    return device.handle();
  }
};

// Binary mode keeps CR LF as it is in the file. A file that cannot be opened reads as an empty
// string.
std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every attribute of the drawing as "TAG=value" lines, in drawing order.
std::string attributes(testhost::Session &s) {
  // Each pair is closed by "|", so a search for "CMT1=a|" matches the whole value and not just its
  // beginning. The session prints the result as a Lisp string, so a quote inside a value comes
  // back with a backslash before it, and expected texts must be written that way.
  return s.run(
      "(progn (setq e (entnext) out \"\")"
      "(while e (if (= (cdr (assoc 0 (entget e))) \"ATTRIB\")"
      " (setq out (strcat out (cdr (assoc 2 (entget e))) \"=\" (cdr (assoc 1 (entget e))) \"|\")))"
      " (setq e (entnext e))) out)");
}

TEST(DeviceCsv, export_writes_attall_columns_with_a_byte_order_mark_and_cr_lf) {
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_export.dxf");
  const std::string csv = testsupport::temp_path("devices_export.csv");
  EXPECT_EQ(s.run("(kvd_export_devices \"" + csv + "\")"), "3\n");
  // Rows carry the drawing's file name without its folder.
  const std::string file = drawing.path.substr(drawing.path.rfind('/') + 1);
  // Both CR rows come before the PL row although the lamp was inserted between the relays. Empty
  // attributes leave empty cells, so each row keeps the heading's eleven columns.
  EXPECT_EQ(read(csv), "\xEF\xBB\xBF図面ファイル,ハンドル,種別,機器名,ｺﾒﾝﾄ1,ｺﾒﾝﾄ2,接点/色,型番,仕様,ﾒｰｶｰ,図番\r\n" +
                           file + "," + d.relay + ",CR,CR1,a,,1a,MY2,DC24V,OMRON,E-1\r\n" + file + "," + d.other +
                           ",CR,CR2,x,y,2c,MY4,,,E-1\r\n" + file + "," + d.lamp +
                           ",PL,PL1,,,赤,APN,AC100V,IDEC,E-1\r\n");
  // Appending adds the rows only, without a second heading.
  const std::string first = read(csv);
  EXPECT_EQ(s.run("(kvd_export_devices \"" + csv + "\" T)"), "3\n");
  // Skipping past the first CR LF drops the heading and the byte order mark before it, which
  // leaves just the three rows expected to be added.
  EXPECT_EQ(read(csv), first + first.substr(first.find("\r\n") + 2));
  std::remove(csv.c_str());
}

TEST(DeviceCsv, export_replaces_the_file_a_link_leads_to_and_keeps_its_mode) {
  namespace fs = std::filesystem;
  // The mask can be read only by setting it, so it is set to 0 and put back at once. It gives the
  // mode expected of a newly created file: 0644 under a mask of 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // 0604 is chosen because a new file would hardly get it by itself; under a mask of 022 it would
  // be 0644. Finding 0604 afterwards therefore shows that the old file's mode was carried over.
  const struct {
    const char *name;
    const char *link_to;  // nullptr: a plain file at the path
    bool existing;        // the file written is there before, with mode 0604
    mode_t mode;          // the written file's mode afterwards
  } cases[] = {
      {"plain", nullptr, true, 0604},
      {"relative link", "real.csv", true, 0604},
      {"link to a missing file", "real.csv", false, 0666 & ~mask},
  };
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_link.dxf");
  const fs::path folder = testsupport::temp_path("devices_link");
  for (const auto &c : cases) {
    // Each case starts with an empty folder, since the count of entries at the end must be exact.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "f.csv";
    // A relative link is resolved from the folder it lies in, so the file really written is looked
    // for there.
    const fs::path written = c.link_to ? folder / c.link_to : path;
    if (c.existing) {
      // The unnamed stream is closed at the end of this statement, so the file is complete before
      // its mode is set.
      std::ofstream(written) << "old";
      ::chmod(written.c_str(), 0604);
    }
    // In the last case nothing has been created under the target's name, so the link leads nowhere
    // until the export writes it.
    if (c.link_to) fs::create_symlink(c.link_to, path);
    EXPECT_EQ(s.run("(kvd_export_devices \"" + path.string() + "\")"), "3\n") << c.name;
    // Renaming a finished file onto the path itself would put a plain file where the link was; the
    // link has to survive.
    EXPECT_EQ(fs::is_symlink(path), c.link_to != nullptr) << c.name;
    EXPECT_EQ(read(written).rfind("\xEF\xBB\xBF", 0), 0u) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0) << c.name;
    // The mask drops the file type bits and leaves the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    // Nothing else: no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.link_to ? 2 : 1) << c.name;
  }
  fs::remove_all(folder);
}

// Another user who plants links in a shared folder under the names an
// export once used for its temporary file gets nothing written through them.
TEST(DeviceCsv, export_never_writes_through_a_planted_link) {
  namespace fs = std::filesystem;
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_planted.dxf");
  const fs::path folder = testsupport::temp_path("devices_planted");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path victim = folder / "victim.txt", path = folder / "f.csv";
  std::ofstream(victim) << "the victim's";
  // For f.csv these are f.csv.tmp followed by the process id, f.csv.tmp and f.csv.new, each
  // leading to victim.txt. The last two are spelled std::string because a braced list in a range
  // for needs elements of one type.
  for (const std::string &suffix : {".tmp" + std::to_string(::getpid()), std::string(".tmp"), std::string(".new")})
    fs::create_symlink(victim, path.string() + suffix);
  EXPECT_EQ(s.run("(kvd_export_devices \"" + path.string() + "\")"), "3\n");
  // An export that opened one of those names for writing would have replaced this text.
  EXPECT_EQ(read(victim.string()), "the victim's");
  // The export must still succeed with the names taken, not merely leave the other file alone.
  EXPECT_EQ(read(path.string()).rfind("\xEF\xBB\xBF", 0), 0u);
  fs::remove_all(folder);
}

TEST(DeviceCsv, an_edited_export_imports_back_with_exactly_the_edited_attributes_changed) {
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_import.dxf");
  s.run(kRecordUpdate);
  const std::string csv = testsupport::temp_path("devices_import.csv");
  s.run("(kvd_export_devices \"" + csv + "\")");
  // Taken before the import, it serves twice: as the base of the expected text and as the state
  // the undo must bring back.
  const std::string before = attributes(s);
  const std::string file = drawing.path.substr(drawing.path.rfind('/') + 1);

  // As a spreadsheet saves it: every line ended by CR LF, fields that hold a
  // comma, a quote or a line break quoted; the rows in another order; a row
  // of a device that is gone and one whose name no longer matches.
  std::string edited = "\xEF\xBB\xBF図面ファイル,ハンドル,種別,機器名,ｺﾒﾝﾄ1,ｺﾒﾝﾄ2,接点/色,型番,仕様,ﾒｰｶｰ,図番\r\n";
  edited += file + "," + d.lamp + ",PL,PL1,\"two\r\nlines\",,緑,APN,AC100V,IDEC,E-1\r\n";
  // The comment reads as: a, "b". The 2b is refused because CNT is written on PL devices only, and
  // X-9 in the drawing number column is neither written nor reported, so two of the four changed
  // cells count.
  edited += file + "," + d.relay + ",CR,CR1,\"a, \"\"b\"\"\",,2b,MY4,DC24V,OMRON,X-9\r\n";
  edited += file + "," + d.other + ",CR,CR9,changed,y,2c,MY4,,,E-1\r\n";
  edited += file + ",FFFF,CR,CR1,gone,,,,,,\r\n";
  // The handle is the relay's own, but the row belongs to another drawing: it gets no message and
  // is not among the 4 rows counted.
  edited += "other.dxf," + d.relay + ",CR,CR1,not this drawing,,,,,,\r\n";
  std::ofstream(csv, std::ios::binary) << edited;

  const std::string printed = s.run("(kvd_import_devices \"" + csv + "\")");
  // The 4 rows are those of this drawing: lamp, relay, CR9 and FFFF, the last two skipped. The 4
  // attributes are two on the lamp and two on the relay. The command printed after the count
  // passes kvd_selection to kvd_ryupdate_ss and then clears it.
  EXPECT_EQ(printed,
            // The lamp's row takes lines 2 and 3.
            "line 2: a line break in CMT1 is read as a space (an attribute is one line)\n"
            "line 4: CNT is written on \"PL\" devices only; not written\n"
            "line 5: the device " +
                d.other +
                " is CR2, not CR9; skipped\n"
                "line 6: no device has the handle FFFF; skipped\n"
                "Device list: 4 rows, 4 attributes written on 2 devices, 2 rows skipped\n4\n"
                "Command: (kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)\n"
                "kvd_ryupdate_ss");  // only the last form's value prints: (princ), nothing
  // The output stops after kvd_ryupdate_ss without a line end, and the runs below are compared
  // exactly from their first character.
  s.host.new_line_if_needed();
  // Exactly the edited cells: the lamp's comment and colour, the relay's
  // comment and part number.
  std::string expected = before;
  // Changes the first place where the text is found. The ASSERT leaves only this lambda, so after
  // a miss the test goes on with the text unchanged.
  const auto replace = [&](const std::string &from, const std::string &to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  // The search text runs over neighbouring tags to pin the edit to one device and to show that
  // CMT2 and CNT stay as they were.
  replace("CMT1=a|CMT2=|CNT=1a|TYPE=MY2", "CMT1=a, \\\"b\\\"|CMT2=|CNT=1a|TYPE=MY4");
  // CR LF inside the cell becomes a single space, not two. Starting from NAME0=PL1 ties the match
  // to the lamp.
  replace("NAME0=PL1|CMT1=|CMT2=|CNT=赤", "NAME0=PL1|CMT1=two lines|CMT2=|CNT=緑");
  EXPECT_EQ(attributes(s), expected);
  // Only the part number change is handed over.
  EXPECT_EQ(s.run("(sslength received)"), "1\n");
  // The lamp had attributes written too but is not in the selection, since its TYPE did not
  // change.
  EXPECT_EQ(s.run("(ssname received 0)"), testdrawing::printed_name(d.relay) + "\n");

  // The whole import is one step.
  s.run("U");
  EXPECT_EQ(attributes(s), before);
  const std::string saved = drawing.path + ".saved.dxf";
  std::string error;
  ASSERT_TRUE(s.host.save_drawing(saved, error)) << error;
  // Stricter than the attribute text: after the undo, the saved drawing must equal the opened file
  // byte for byte, so nothing else of the import may remain.
  EXPECT_EQ(read(saved), read(drawing.path));
  std::remove(saved.c_str());
  std::remove(csv.c_str());
}

TEST(DeviceCsv, a_dry_run_says_what_would_change_and_writes_nothing) {
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_dry.dxf");
  s.run(kRecordUpdate);
  const std::string csv = testsupport::temp_path("devices_dry.csv");
  const std::string file = drawing.path.substr(drawing.path.rfind('/') + 1);
  // No byte order mark here, and only five of the columns: two that find the device, its name to
  // check against and two to change.
  std::ofstream(csv, std::ios::binary) << "図面ファイル,ハンドル,機器名,ｺﾒﾝﾄ1,型番\r\n" + file + "," + d.relay +
                                              ",CR1,警報,MY9\r\n";
  const std::string before = attributes(s);
  // The second argument T asks for the dry run. The value returned, 2, counts the attributes that
  // would be written.
  EXPECT_EQ(s.run("(kvd_import_devices \"" + csv + "\" T)"),
            "line 2: CR1 CMT1: \"a\" -> \"警報\"\n"
            "line 2: CR1 TYPE: \"MY2\" -> \"MY9\"\n"
            "Device list, a dry run: 1 rows, 2 attributes to write on 1 devices, 0 rows skipped\n2\n");
  EXPECT_EQ(attributes(s), before);
  // Still nil, so the dry run did not call kvd_ryupdate_ss either.
  EXPECT_EQ(s.run("!received"), "nil\n");
  std::remove(csv.c_str());
}

TEST(DeviceCsv, a_file_that_is_not_csv_is_refused_and_nothing_is_written) {
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_refused.dxf");
  const std::string csv = testsupport::temp_path("devices_refused.csv");
  const std::string file = drawing.path.substr(drawing.path.rfind('/') + 1);
  std::ofstream(csv, std::ios::binary) << "heading\r\n" + file + "," + d.relay + ",CR,CR1,changed,,,,,,\r\n\"open";
  const std::string before = attributes(s);
  EXPECT_EQ(s.run("(kvd_import_devices \"" + csv + "\")"),
            "; error: kvd_import_devices: " + csv + ": line 3: a quoted field is not closed\n");
  EXPECT_EQ(s.run("(kvd_import_devices \"/nonexistent/devices.csv\")"),
            "; error: kvd_import_devices: /nonexistent/devices.csv: cannot read the file\n");
  EXPECT_EQ(attributes(s), before);
  std::remove(csv.c_str());
}

// What spreadsheets and their users do to the file: each case is a file's
// lines ({F} the drawing's file name; {R}, {L}, {O} the relay's, the lamp's
// and the other relay's handles; {r} the relay's handle in lower case), how it
// is saved, what the import prints (every part listed, in order) and the
// attributes it leaves.
TEST(DeviceCsv, the_import_reads_what_spreadsheets_save) {
  const std::string heading = "図面ファイル,ハンドル,種別,機器名,ｺﾒﾝﾄ1,ｺﾒﾝﾄ2,接点/色,型番,仕様,ﾒｰｶｰ,図番";
  // The relay's row just as the export writes it; used without a heading, it must be refused as a
  // first line.
  const std::string relay_row = "{F},{R},CR,CR1,a,,1a,MY2,DC24V,OMRON,E-1";
  // The parts of printed are looked for one after another with anything allowed between them,
  // which is how the error cases leave out the file's path. An empty changes list means the
  // drawing must stay as it was.
  const struct Case {
    const char *name;
    std::vector<std::string> lines;
    // Utf8Bom and Utf8 differ only in the leading mark; Cp932 converts the whole text, headings
    // included, so the columns can be found only if the import recognises the encoding.
    enum Saved { Utf8Bom, Utf8, Cp932 } saved;
    const char *eol;
    std::vector<std::string> printed;                          // parts of the output, in order
    std::vector<std::pair<std::string, std::string>> changes;  // attribute text before -> after
  } cases[] = {
      {"columns in another order",
       {"仕様,型番,ハンドル,機器名,図面ファイル", "DC12V,MY9,{R},CR1,{F}"},
       Case::Utf8Bom,
       "\r\n",
       {"Device list: 1 rows, 2 attributes written on 1 devices, 0 rows skipped\n2\n"},
       {{"TYPE=MY2|VOLT=DC24V", "TYPE=MY9|VOLT=DC12V"}}},
      {"a memo column inserted",
       {"図面ファイル,ハンドル,メモ,機器名,ｺﾒﾝﾄ1", "{F},{R},my note,CR1,b"},
       Case::Utf8Bom,
       "\r\n",
       {"line 1: columns not of the device list, ignored: \"メモ\"\n",
        "Device list: 1 rows, 1 attributes written on 1 devices, 0 rows skipped\n1\n"},
       {{"CMT1=a|", "CMT1=b|"}}},
      {"columns deleted: the others are left alone",
       {"ハンドル,図面ファイル,ｺﾒﾝﾄ2", "{R},{F},new"},
       Case::Utf8,
       "\n",
       {"Device list: 1 rows, 1 attributes written on 1 devices, 0 rows skipped\n1\n"},
       {{"CMT1=a|CMT2=|", "CMT1=a|CMT2=new|"}}},
      {"no heading row",
       {relay_row},
       Case::Utf8Bom,
       "\r\n",
       {"; error: kvd_import_devices: ",
        ": line 1: no column is headed \"図面ファイル\" (the first line must be the "
        "device list's heading row)\n"},
       {}},
      {"a heading twice",
       {"図面ファイル,ハンドル,型番,型番", "{F},{R},A,B"},
       Case::Utf8Bom,
       "\r\n",
       {"; error: kvd_import_devices: ", ": line 1: the heading \"型番\" is there twice\n"},
       {}},
      {"saved in code page 932 with LF",
       {heading, "{F},{R},CR,CR1,警報,,1a,MY2,DC24V,OMRON,E-1"},
       Case::Cp932,
       "\n",
       {"Device list: 1 rows, 1 attributes written on 1 devices, 0 rows skipped\n1\n"},
       {{"CMT1=a|", "CMT1=警報|"}}},
      {"a stray byte on one line leaves the other lines UTF-8",
       {heading, "{F},{R},CR,CR1,警報,,1a,MY2,DC24V,OMRON,E-1", "{F},{O},CR,CR2,x\xFF,y,2c,MY4,,,E-1"},
       Case::Utf8Bom,
       "\r\n",
       {"Device list: 2 rows, 2 attributes written on 2 devices, 0 rows skipped\n2\n"},
       {{"CMT1=a|", "CMT1=警報|"}, {"CMT1=x|", "CMT1=x\uFFFD|"}}},  // the byte kept, shown as U+FFFD
      {"a lower-case handle",
       {heading, "{F},{r},CR,CR1,lower,,1a,MY2,DC24V,OMRON,E-1"},
       Case::Utf8Bom,
       "\r\n",
       {"Device list: 1 rows, 1 attributes written on 1 devices, 0 rows skipped\n1\n"},
       {{"CMT1=a|", "CMT1=lower|"}}},
      {"a device twice: the first row is written, the second reported",
       {heading, "{F},{R},CR,CR1,first,,1a,MY2,DC24V,OMRON,E-1", "{F},{R},CR,CR1,second,,1a,MY2,DC24V,OMRON,E-1"},
       Case::Utf8Bom,
       "\r\n",
       {"line 3: the device {R} was already read from line 2; skipped\n",
        "Device list: 2 rows, 1 attributes written on 1 devices, 1 rows skipped\n1\n"},
       {{"CMT1=a|", "CMT1=first|"}}},
      {"a cell longer than an attribute holds",
       {heading, "{F},{R},CR,CR1," + std::string(130, 'x') + ",,1a,MY2,DC24V,OMRON,E-1"},
       Case::Utf8Bom,
       "\r\n",
       {"line 2: CMT1 is longer than an attribute holds; written cut to 127 bytes\n",
        "Device list: 1 rows, 1 attributes written on 1 devices, 0 rows skipped\n1\n"},
       {{"CMT1=a|", "CMT1=" + std::string(127, 'x') + "|"}}},
      {"a renamed drawing",
       {heading, "renamed.dxf,{R},CR,CR1,b,,1a,MY2,DC24V,OMRON,E-1"},
       Case::Utf8Bom,
       "\r\n",
       {"no row is of this drawing (", "); the file names rows of: renamed.dxf\n",
        "Device list: 0 rows, 0 attributes written on 0 devices, 0 rows skipped\n0\n"},
       {}},
  };
  // One session and one drawing serve all the cases, so each must leave the drawing as it found
  // it; the undo at the end of the loop sees to that.
  Devices d;
  testhost::Session s(KVDCSV_PATH);
  testdrawing::OpenDrawing drawing(s, d.b, "devices_spreadsheet.dxf");
  s.run(kRecordUpdate);
  const std::string file = drawing.path.substr(drawing.path.rfind('/') + 1);
  const std::string csv = testsupport::temp_path("devices_spreadsheet.csv");
  std::string relay_lower = d.relay;
  // The cast matters because tolower is undefined for a negative char.
  for (char &c : relay_lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Replaces each mark wherever it occurs, so "{F},{R},CR" becomes the file name, the handle and
  // CR. The search tells {R} from {r} by case. It ends because no value contains its own mark.
  const auto fill = [&](std::string text) {
    // The first pair names its type, and the list's element type is deduced from it; the others
    // can then be bare braces.
    for (const auto &[mark, value] : {std::pair<std::string, std::string>{"{F}", file},
                                      {"{R}", d.relay},
                                      {"{L}", d.lamp},
                                      {"{O}", d.other},
                                      {"{r}", relay_lower}})
      for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
    return text;
  };
  const std::string before = attributes(s);
  for (const Case &c : cases) {
    std::string text = c.saved == Case::Utf8Bom ? "\xEF\xBB\xBF" : "";
    for (const std::string &line : c.lines) text += fill(line) + c.eol;
    // Runs after the marks are filled in and the lines joined, so the file is in one encoding
    // throughout.
    if (c.saved == Case::Cp932) text = sjis(text);
    std::ofstream(csv, std::ios::binary | std::ios::trunc) << text;
    const std::string printed = s.run("(kvd_import_devices \"" + csv + "\")");
    s.host.new_line_if_needed();
    // Where the search for the next part begins. It moves past each part found, so the same words
    // in the wrong order do not pass; after a miss it stays, and the later parts are still
    // checked.
    size_t at = 0;
    for (const std::string &part : c.printed) {
      const size_t found = printed.find(fill(part), at);
      EXPECT_NE(found, std::string::npos) << c.name << ": " << fill(part) << " in\n" << printed;
      if (found != std::string::npos) at = found + fill(part).size();
    }
    std::string expected = before;
    for (const auto &[from, to] : c.changes) {
      const size_t where = expected.find(from);
      ASSERT_NE(where, std::string::npos) << c.name << ": " << from;
      expected.replace(where, from.size(), to);
    }
    EXPECT_EQ(attributes(s), expected) << c.name;
    // A case that wrote nothing has no step of its own to take back, and U would then reach for
    // something done earlier.
    if (attributes(s) != before) s.run("U");
    // ASSERT, because the remaining cases build their expected text from before and would fail for
    // no reason of their own.
    ASSERT_EQ(attributes(s), before) << c.name << ": undo";
  }
  std::remove(csv.c_str());
}

}  // namespace
