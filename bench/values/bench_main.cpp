// The main of bench_values: runs the benchmarks, then prints the ratio of
// each toolbox case to its peer of the same run (medians when the runs are
// repeated; under 1 means the toolbox is faster).

#include "bench/support/RunRecorder.h"

int main(int argc, char** argv)
{
    return vemo::bench::RunAndPrintRatios(
        argc, argv,
        {
            {"BM_BagKeys_SetLong/1000", "BM_BagKeys_UnorderedMap/1000"},
            {"BM_BagKeys_SetLong/80000", "BM_BagKeys_UnorderedMap/80000"},
            {"BM_BagKeys_SetLong/1000000", "BM_BagKeys_UnorderedMap/1000000"},
            {"BM_BagKeys_AddElement/80000", "BM_BagKeys_UnorderedMap/80000"},
            {"BM_BagKeys_AddElement/1000000", "BM_BagKeys_UnorderedMap/1000000"},
            {"BM_BagKeys_JSONObjectToBag/80000", "BM_BagKeys_UnorderedMap/80000"},
            {"BM_BagKeys_JSONObjectToBag/1000000", "BM_BagKeys_UnorderedMap/1000000"},
            {"SortLongs_VArrayLong", "SortLongs_StdSort"},
            {"SortStrings_VArrayString", "SortStrings_StdStableSort"},
        });
}
