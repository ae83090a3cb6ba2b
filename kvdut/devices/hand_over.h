// Handing the devices whose part number an update changed to the product's
// LISP code, shared by the dialogs that write part numbers back.
#pragma once

#include "sds/sds.h"

// The LISP symbol that receives the set, and the expression typed into the
// host afterwards, which calls the product's kvd_ryupdate_ss with it.
constexpr const char *kSelectionSymbol = "kvd_selection";
constexpr const char *kUpdateExpression = "(kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)";

// A set of at least one device becomes kvd_selection's value (the symbol
// then owns it); an empty set is freed and the symbol left as it is. The
// update expression is sent as typed input in every case.
void hand_over_selection(const sds_name set);
