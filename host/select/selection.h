// Selection over a drawing: the modes, filter lists, the spatial index that
// keeps geometric queries proportional to what they find, and selection sets.
#pragma once
// (declarations to come with the selection engine)
