// The main of bench_files: runs the benchmarks, then prints the ratio of
// each toolbox case to its peer of the same run (mean times when repeated).

#include "bench/support/RunRecorder.h"

int main(int argc, char** argv)
{
    return vemo::bench::RunAndPrintRatios(
        argc, argv,
        {
            {"BM_VFilePath_PosixRoundTrip/steps:0", "BM_filesystem_LexicallyNormal/steps:0"},
            {"BM_VFilePath_PosixRoundTrip/steps:1", "BM_filesystem_LexicallyNormal/steps:1"},
            {"BM_VFile_CopyLargeFile", "BM_cp_CopyLargeFile"},
            {"BM_VFile_CopySmallFiles", "BM_cp_CopySmallFiles"},
            {"BM_VFileStream_Write256MiB", "BM_fwrite_Write256MiB"},
            {"BM_VFileStream_Read256MiB", "BM_fread_Read256MiB"},
            {"BM_VFolder_CopyBundle", "BM_cp_a_CopyBundle"},
        },
        vemo::bench::RatioOf::kMeans);
}
