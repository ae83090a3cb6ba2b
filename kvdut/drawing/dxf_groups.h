// The DXF group codes and entity type names the add-on reads and writes.
#pragma once

constexpr int kOperatorGroup = -4;  // filter grouping
constexpr int kTypeGroup = 0;
constexpr int kValueGroup = 1;  // a text's value
constexpr int kBlockNameGroup = 2;
constexpr int kTagGroup = 2;  // an attribute's tag
constexpr int kLayerGroup = 8;
constexpr int kFirstPointGroup = 10;   // a line's first end, an arc's centre, an insertion point
constexpr int kSecondPointGroup = 11;  // a line's second end, a text's alignment point
constexpr int kSizeGroup = 40;         // an arc's radius, a text's height
constexpr int kWidthGroup = 41;        // a text's width factor
constexpr int kXScaleGroup = 41;       // a block reference's x scale
constexpr int kAngleGroup = 50;        // a text's rotation, an arc's start angle
constexpr int kEndAngleGroup = 51;
constexpr int kColourGroup = 62;
constexpr int kAttributesFollowGroup = 66;
constexpr int kHorizontalJustifyGroup = 72;
constexpr int kVerticalJustifyGroup = 73;

constexpr int kColourByLayer = 256;

constexpr const char *kLineType = "LINE";
constexpr const char *kArcType = "ARC";
constexpr const char *kInsertType = "INSERT";
constexpr const char *kTextType = "TEXT";
constexpr const char *kAttribType = "ATTRIB";
constexpr const char *kSeqendType = "SEQEND";
