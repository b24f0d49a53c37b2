// The cells of a map whose blocks have been asked for, as (col, row, layer): what a streaming
// test compares with the neighbourhood it expects.
#pragma once

#include <set>
#include <tuple>

#include "stage/Map.h"

using Cell = std::tuple<int, int, int>;  // col, row, layer

inline std::set<Cell> RequestedCells(const Map& m) {
    std::set<Cell> out;
    for (int l = 0; l < m.height; ++l)
        for (int r = 0; r < m.depth; ++r)
            for (int c = 0; c < m.width; ++c)
                if (m.cellState[m.CellIndex(c, r, l)].load() != kCellNotLoaded)
                    out.insert(Cell(c, r, l));
    return out;
}
