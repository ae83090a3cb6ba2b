// dxflib_parse DRAWING.dxf: reads a drawing with dxflib and prints how many
// lines, block references and attributes it met. load_save_bench times it as
// the yardstick for kvdhost's load.
#include <cstdio>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

namespace {

class Counter : public DL_CreationAdapter {
 public:
  void addLine(const DL_LineData &) override { ++lines; }
  void addInsert(const DL_InsertData &) override { ++inserts; }
  void addAttribute(const DL_AttributeData &) override { ++attributes; }

  long lines = 0;
  long inserts = 0;
  long attributes = 0;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DRAWING.dxf\n", argv[0]);
    return 2;
  }
  Counter counter;
  DL_Dxf dxf;
  if (!dxf.in(argv[1], &counter)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%ld lines, %ld inserts, %ld attributes\n", counter.lines, counter.inserts, counter.attributes);
  return 0;
}
