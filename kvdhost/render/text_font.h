// The one font texts are drawn in, and its measures in units of its em:
// how tall its capitals stand, how far it descends, how wide a text runs.
#pragma once

#include <QFont>
#include <QString>

namespace host::render {

// The font at this many pixels per em.
QFont text_font(int pixels);
// Its capital height and its descent over its em (measured once on the
// outline of a capital H, which this font draws a little above its baseline).
double capital_share();
double descent_share();
// How far the capitals' foot stands above the font's baseline, over its em:
// texts are drawn that much lower, so that capitals stand on the baseline.
double capital_lift();
// The width of the text over the em.
double advance_in_ems(const QString &text);

}  // namespace host::render
