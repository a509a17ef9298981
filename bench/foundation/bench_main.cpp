// The main of bench_foundation: runs the benchmarks, then prints the ratio
// of each toolbox case to its peer of the same run (medians when the runs
// are repeated; under 1 means the toolbox is faster).

#include "bench/support/RunRecorder.h"

int main(int argc, char** argv)
{
    return vemo::bench::RunAndPrintRatios(
        argc, argv,
        {
            {"BM_Text_Append_VString/long:0", "BM_Text_Append_u16string/long:0"},
            {"BM_Text_Append_VString/long:1", "BM_Text_Append_u16string/long:1"},
            {"BM_Base64_Decode/0/0", "BM_Base64_Decode_OpenSSL"},
            {"BM_Base64_Decode/0/19", "BM_Base64_Decode_OpenSSL"},
            {"BM_Base64_Decode/1/0", "BM_Base64_Decode_OpenSSL"},
            {"BM_Base64_Encode/0/0", "BM_Base64_Encode_OpenSSL"},
            {"BM_FromLong8", "BM_ToCharsLong8"},
            {"BM_FromReal", "BM_ToCharsReal"},
            {"BM_Decode_VString_FromBlock/0", "BM_Decode_ICU_u_strFromUTF8/0"},
            {"BM_Decode_VString_FromBlock/1", "BM_Decode_ICU_u_strFromUTF8/1"},
            {"BM_Decode_VString_FromBlock/2", "BM_Decode_ICU_u_strFromUTF8/2"},
            {"BM_Decode_Converter/1", "BM_Decode_ICU_u_strFromUTF8/1"},
            {"BM_Decode_Converter/2", "BM_Decode_ICU_u_strFromUTF8/2"},
            {"BM_VCriticalSection/real_time/threads:1", "BM_StdRecursiveMutex/real_time/threads:1"},
            {"BM_VCriticalSection/real_time/threads:4", "BM_StdRecursiveMutex/real_time/threads:4"},
            {"BM_VCriticalSection/real_time/threads:8", "BM_StdRecursiveMutex/real_time/threads:8"},
        });
}
