// An outside check: DXF we write (new and modified entities, the empty
// drawing) is read correctly by Debian's python3-ezdxf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kvdhost/db/entity_list.h"
#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/outside_check.h"

namespace {

using host::db::Drawing;
using host::db::Group;

// Prints what the model space holds, one entity a line, then the audit's errors.
constexpr const char *kListScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
errors = len(doc.audit().errors)
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE':
        print(t, e.dxf.handle, e.dxf.layer, e.dxf.color, '%g,%g' % (e.dxf.end.x, e.dxf.end.y))
    elif t == 'CIRCLE':
        print(t, e.dxf.handle, e.dxf.layer, '%g,%g r%g' % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius))
    elif t == 'TEXT':
        print(t, e.dxf.handle, e.dxf.layer, e.dxf.text, '%g' % e.dxf.rotation, e.dxf.valign)
    elif t == 'INSERT':
        print(t, e.dxf.name, ' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in e.attribs))
    else:
        print(t)
print('version', doc.dxfversion, 'errors', errors)
)PY";

using testsupport::have_ezdxf;

// Runs the listing script on a file; its standard output.
std::string list_with_ezdxf(const std::string &path) { return testsupport::run_python(kListScript, path); }

// Reads the builder's text into a Drawing that the test can go on editing. A parse error is
// reported with its message, but the test continues.
Drawing parse(const std::string &text) {
  Drawing d;
  std::string error;
  EXPECT_TRUE(host::dxf::parse_dxf(text, "test.dxf", d, error)) << error;
  return d;
}

// Covers one entity changed through its group list and two made from nothing, with Japanese text
// in a layer name and in a string. An INSERT that nobody touches shows that its neighbours survive
// the rewrite.
TEST(EzdxfCheck, new_and_modified_entities_read_correctly) {
  if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  testdxf::Builder b;
  b.layer(testdxf::sjis("配線"));
  b.block("KVDCR").attdef("NAME0", {0, 5});
  std::string line = b.line({0, 0}, {10, 0}).handle();
  b.insert("KVDCR", {50, 0}).attrib("NAME0", "CR1");
  Drawing d = parse(b.str());

  // Modified: the LINE gets a colour, a new end and the Japanese layer.
  host::db::Entity &e = d.entities[static_cast<size_t>(d.find_handle(line))];
  std::vector<Group> groups = host::db::entity_view(e);
  for (Group &g : groups) {
    // The LINE has no colour of its own, but entity_view lists the default 62, so changing the
    // value in place is enough and no group has to be inserted.
    if (g.code == 62) g.integer = 1;
    if (g.code == 11) g.point = {12.5, 3, 0};
    if (g.code == 8) g.text = testdxf::sjis("配線");
  }
  std::string error;
  ASSERT_TRUE(host::db::apply_groups(e, groups, error)) << error;

  host::db::Entity circle, text;
  ASSERT_TRUE(
      host::db::make_entity(d, "CIRCLE", {Group::of_point(10, {5, 5, 0}), Group::of_real(40, 2)}, "0", circle, error))
      << error;
  // Growing the entity list may invalidate e, which refers into it, so all edits through e are
  // finished by this point.
  d.append(circle);
  // The rotation is pi/2 in radians and must come out as 90. The list has no group 8, so the layer
  // argument applies.
  ASSERT_TRUE(
      host::db::make_entity(d, "TEXT",
                            {Group::of_point(10, {1, 2, 0}), Group::of_real(40, 2.5),
                             Group::of_string(1, testdxf::sjis("リレー")), Group::of_real(50, 1.5707963267948966),
                             Group::of_int(72, 1), Group::of_point(11, {1, 2, 0}), Group::of_int(73, 2)},
                            testdxf::sjis("配線"), text, error))
      << error;
  d.append(text);

  std::string path = testsupport::temp_path("ezdxf_check.dxf");
  ASSERT_TRUE(host::dxf::save_dxf(d, path, error)) << error;
  // New entities follow the loaded ones in append order. The attribute shows up on its INSERT's
  // line, and the last 2 of the TEXT line is the vertical alignment from group 73. Names are
  // expected in UTF-8, since the reader decodes the code page 932 file.
  EXPECT_EQ(list_with_ezdxf(path), "LINE " + line +
                                       " 配線 1 12.5,3\n"
                                       "INSERT KVDCR NAME0=CR1\n"
                                       "CIRCLE " +
                                       circle.handle +
                                       " 0 5,5 r2\n"
                                       "TEXT " +
                                       text.handle +
                                       " 配線 リレー 90 2\n"
                                       "version AC1015 errors 0\n");
  // A mismatch above does not end the test, so the temporary file is removed in that case too.
  std::filesystem::remove(path);
}

// Shows that the built-in empty drawing has enough structure for another reader once something is
// drawn in it.
TEST(EzdxfCheck, the_empty_drawing_with_a_line_opens) {
  if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  Drawing d = host::dxf::new_drawing();
  host::db::Entity line;
  std::string error;
  ASSERT_TRUE(host::db::make_entity(d, "LINE", {Group::of_point(10, {0, 0, 0}), Group::of_point(11, {4, 2, 0})}, "0",
                                    line, error))
      << error;
  // make_entity only fills in the entity; without append the saved file would have no LINE.
  d.append(line);
  std::string path = testsupport::temp_path("ezdxf_empty.dxf");
  ASSERT_TRUE(host::dxf::save_dxf(d, path, error)) << error;
  // No colour was given, so the reader reports its default of 256, by layer.
  EXPECT_EQ(list_with_ezdxf(path), "LINE " + line.handle + " 0 256 4,2\nversion AC1015 errors 0\n");
  std::filesystem::remove(path);
}

}  // namespace
