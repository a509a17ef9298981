// The orders of blocks and lines, and the grouping of blocks into lines.
#pragma once

#include "pagelens/Bloc.h"

#include <vector>

namespace pagelens {

// The block's vertical centre: yHaut + hauteur / 2.
double centre(const Bloc& bloc);

// Stable sort of blocks by centre, top first.
void trierParCentre(std::vector<Bloc>& blocs);

// Blocks already sorted by centre into lines: a block joins the last line
// when its centre is closer to that of the line's first block than half the
// smaller of their heights. Each line is then sorted by x (stable).
std::vector<Ligne> grouperEnLignes(const std::vector<Bloc>& blocsTries);

// Stable sort of lines by the centre of their first block (0 for an empty
// line); lines whose centres differ by less than a hundredth of the smaller
// height are on one baseline and go left to right.
void trierLignesParPremierBloc(std::vector<Ligne>& lignes);

} // namespace pagelens
