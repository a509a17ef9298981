// Variables by name and array elements.
#include <cstring>
#include <limits>

#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::HostCall;
using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

// Covers both name routes: a plain name goes out with selector -19 and keeps at most 255
// characters, while a name starting with <> goes out with -125, loses the prefix and keeps at most
// 127.
TEST_F(HostTest, VariableNamesAreCutOnTheWire)
{
    const std::u16string longName = Letters(300);
    PA_GetVariable(longName.c_str());
    const HostCall* call = host.Last(-19);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(std::u16string(call->in.text1), longName.substr(0, 255));

    const std::u16string local = u"<>" + Letters(200);
    PA_GetVariable(local.c_str());
    call = host.Last(-125);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(std::u16string(call->in.text1), Letters(127));

    PA_GetVariable(nullptr);
    // A null name still makes the call, with an empty string on the wire.
    EXPECT_EQ(+(host.Last(-19)->in.text1[0]), 0);
}

// Stores one longint record under a plain and a <> name and reads both back. The prefix selects
// the selector, -20 or -126, and the last argument travels in flag5.
TEST_F(HostTest, VariablesByNameRoundTrip)
{
    PA_Variable v = Record(5);
    PA_SetLongintVariable(&v, 12);
    PA_SetVariable(u"count", v, 1);
    EXPECT_EQ(+(host.Last(-20)->in.flag5), 1);
    PA_SetVariable(u"<>mine", v, 0);
    EXPECT_EQ(+(host.Last(-126)->in.flag5), 0);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetVariable(u"count")), 12);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetVariable(u"<>mine")), 12);
    // The host's local table holds the name without its prefix.
    EXPECT_EQ(host.fLocalVariables.count(u"mine"), 1u);
}

TEST_F(HostTest, ResizeWithoutChangeMakesNoCall)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayLongint);
    // Clears the record so that the empty list below speaks only for the four resizes: same size,
    // negative size, null variable and a variable that is no array.
    host.ClearCalls();
    PA_ResizeArray(&v, v.value.array.count);
    PA_ResizeArray(&v, -1);
    PA_ResizeArray(nullptr, 3);
    PA_Variable notArray = Record(eVK_Longint);
    PA_ResizeArray(&notArray, 3);
    EXPECT_TRUE(host.Calls().empty());
    PA_ClearVariable(&v);
}

TEST_F(HostTest, GrowingALongintArrayZeroesTheNewElements)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayLongint);
    PA_ResizeArray(&v, 3);
    EXPECT_EQ(+v.value.array.count, 3);
    // Three elements need four slots, because element 0 is stored as well: 4 * 4 = 16 zeroed
    // bytes.
    EXPECT_EQ(host.HandleBytes(v.value.array.elements), std::string(16, '\0'));
    PA_SetLongintInArray(v, 3, 9);
    EXPECT_EQ(PA_GetLongintInArray(v, 3), 9);
    EXPECT_EQ(PA_GetLongintInArray(v, 4), 0) << "index count + 1 is out of range";
    // A write past the end is dropped; it must not grow the data, which stays at 16 bytes.
    PA_SetLongintInArray(v, 4, 1);
    EXPECT_EQ(host.HandleBytes(v.value.array.elements).size(), 16u);
    EXPECT_EQ(PA_GetArrayNbElements(v), 3);
    PA_SetArrayCurrent(&v, 2);
    EXPECT_EQ(PA_GetArrayCurrent(v), 2);
    EXPECT_EQ(PA_GetArrayNbElements(Record(eVK_Longint)), -1);
    EXPECT_EQ(PA_GetArrayCurrent(Record(eVK_Longint)), -1);
    PA_ClearVariable(&v);
}

TEST_F(HostTest, ShrinkingATextArrayDisposesTheDroppedTexts)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayText);
    PA_ResizeArray(&v, 5);
    for (int32_t i = 1; i <= 5; ++i) {
        // The array takes over each string it is given. The test disposes none of them, yet the
        // live count returns to 0 once the array is cleared.
        PA_Unistring u = PA_CreateUnistring(Letters(size_t(i)).c_str());
        PA_SetStringInArray(v, i, &u);
    }
    // Five texts plus the one in element 0.
    EXPECT_EQ(host.LiveUnistrings(), 6u);
    host.ClearCalls();
    PA_ResizeArray(&v, 2);
    // Elements 3, 4 and 5 are disposed one by one, which leaves elements 0 to 2: three strings in
    // 60 bytes, 20 for each element.
    EXPECT_EQ(host.CountOf(-614), 3u);
    EXPECT_EQ(host.LiveUnistrings(), 3u);
    EXPECT_EQ(host.HandleBytes(v.value.array.elements).size(), 60u);
    EXPECT_EQ(+v.value.array.count, 2);
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(v, 2)), u"ab");
    EXPECT_EQ(+host.fBadReleases, 0);
    PA_ClearVariable(&v);
    EXPECT_EQ(host.LiveUnistrings(), 0u);
}

TEST_F(HostTest, AFailedResizeKeepsCountWithinTheData)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayText);
    PA_ResizeArray(&v, 4);
    // Only -434 calls with 3 in param1 fail, so the data cannot be resized while the strings can
    // still be disposed.
    host.SetFault(
        [](int32_t selector, const HostCallBlock& b) { return int16_t(selector == -434 && b.param1 == 3 ? -108 : 0); });
    PA_ResizeArray(&v, 8);
    EXPECT_EQ(+v.value.array.count, 4) << "growing failed: count unchanged";
    PA_ResizeArray(&v, 1);
    // The count has to drop although the data kept its old size. A count of 4 would still cover
    // freed strings, and clearing the array would release them a second time.
    EXPECT_EQ(+v.value.array.count, 1) << "shrinking failed: the dropped elements are already freed";
    EXPECT_EQ(PA_GetLastError(), -108);
    host.SetFault(nullptr);
    PA_ClearVariable(&v);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, AnArrayTooLargeForTheHostIsLeftAlone)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayText);
    host.ClearCalls();
    // That is 214748364 elements. With element 0 and 20 bytes each, the size is 4294967300, which
    // wraps to 4 in 32 bits and would look like a valid small request. The array must reject it
    // before calling the host.
    PA_ResizeArray(&v, std::numeric_limits<int32_t>::max() / 10);
    EXPECT_EQ(+v.value.array.count, 0);
    EXPECT_TRUE(host.Calls().empty()) << "the byte size overflows 32 bits";
    PA_ClearVariable(&v);
}

TEST_F(HostTest, BooleanArraysGrowByWholeBytes)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayBoolean);
    PA_ResizeArray(&v, 7);
    // Elements are bits and element 0 takes one too: 7 elements use 8 bits, or one byte, while 9
    // use 10 bits and need a second.
    EXPECT_EQ(host.HandleBytes(v.value.array.elements).size(), 1u);
    PA_ResizeArray(&v, 9);
    EXPECT_EQ(host.HandleBytes(v.value.array.elements).size(), 2u);
    PA_SetBooleanInArray(v, 9, 1);
    EXPECT_EQ(host.HandleBytes(v.value.array.elements)[1], 0x02) << "element 9 is bit 1 of byte 1";
    EXPECT_EQ(PA_GetBooleanInArray(v, 9), 1);
    EXPECT_EQ(PA_GetBooleanInArray(v, 8), 0);
    PA_SetBooleanInArray(v, 9, 0);
    EXPECT_EQ(PA_GetBooleanInArray(v, 9), 0);
    PA_ClearVariable(&v);
}

TEST_F(HostTest, ArraysOfArraysGrowWithSubArraysOfTheirKind)
{
    PA_Handle data = host.NewHandle(std::string(16, '\0'));
    // Built by hand so that element 0 is a longint array, the only element there is to give new
    // sub-arrays their kind.
    PA_Variable outer = Record(eVK_ArrayOfArray);
    outer.value.array.elements = data;
    PA_Variable first = PA_CreateVariable(eVK_ArrayLongint);
    // The raw copy hands the sub-array's data over to outer, so first is not cleared separately;
    // clearing outer at the end releases it.
    std::memcpy(*data, &first, 16);
    PA_ResizeArray(&outer, 2);
    for (int32_t i = 1; i <= 2; ++i) {
        PA_Variable sub = PA_GetArrayInArray(outer, i);
        EXPECT_EQ(+sub.kind, eVK_ArrayLongint);
        EXPECT_EQ(+sub.value.array.count, 0);
        EXPECT_TRUE(host.IsHandle(sub.value.array.elements));
    }
    EXPECT_EQ(+(PA_GetArrayInArray(outer, 3).kind), eVK_Undefined);

    // Storing a sub-array of another kind does nothing; of the same kind it
    // replaces (and frees) the old one.
    PA_Variable texts = PA_CreateVariable(eVK_ArrayText);
    PA_SetArrayInArray(outer, 1, texts);
    EXPECT_EQ(+(PA_GetArrayInArray(outer, 1).kind), eVK_ArrayLongint);
    // The refused store left texts with the test, which must clear it. The accepted longints
    // belong to outer from then on and must not be cleared here.
    PA_ClearVariable(&texts);
    PA_Variable longints = PA_CreateVariable(eVK_ArrayLongint);
    // Remembered before the store, because afterwards the element no longer leads to the old data.
    PA_Handle oldHandle = PA_GetArrayInArray(outer, 1).value.array.elements;
    PA_SetArrayInArray(outer, 1, longints);
    EXPECT_FALSE(host.IsHandle(oldHandle));
    EXPECT_EQ(+(PA_GetArrayInArray(outer, 1).value.array.elements), +longints.value.array.elements);

    PA_ResizeArray(&outer, 0);
    EXPECT_FALSE(host.IsHandle(longints.value.array.elements)) << "dropped sub-arrays are cleared";
    PA_ClearVariable(&outer);
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

// Each typed accessor checks the array's kind: a mismatch reads as 0 and a mismatched write is
// ignored. The longint reader on a time array is the exception, and it does not work the other way
// round.
TEST_F(HostTest, ElementKindsAreChecked)
{
    PA_Variable times = PA_CreateVariable(eVK_ArrayTime);
    PA_Variable longints = PA_CreateVariable(eVK_ArrayLongint);
    PA_ResizeArray(&times, 1);
    PA_ResizeArray(&longints, 1);
    PA_SetTimeInArray(times, 1, 60);
    PA_SetLongintInArray(longints, 1, 61);
    EXPECT_EQ(PA_GetLongintInArray(times, 1), 60) << "a longint reader reads times";
    EXPECT_EQ(PA_GetTimeInArray(longints, 1), 0) << "a time reader reads no longints";
    PA_SetTimeInArray(longints, 1, 5);
    EXPECT_EQ(PA_GetLongintInArray(longints, 1), 61);

    PA_Variable dates = PA_CreateVariable(eVK_ArrayDate);
    PA_ResizeArray(&dates, 1);
    PA_SetDateInArray(dates, 1, 3, 4, 5);
    int16_t a = 9, b = 9, c = 9;
    PA_GetDateInArray(dates, 1, &a, &b, &c);
    EXPECT_EQ(a * 100 + b * 10 + c, 345);
    // The null output is skipped while the other two are still zeroed.
    PA_GetDateInArray(dates, 2, &a, nullptr, &c);
    EXPECT_EQ(a, 0) << "out of range writes zeros";
    EXPECT_EQ(c, 0);

    PA_Variable reals = PA_CreateVariable(eVK_ArrayReal);
    PA_ResizeArray(&reals, 1);
    PA_SetRealInArray(reals, 1, 0.5);
    EXPECT_EQ(PA_GetRealInArray(reals, 1), +0.5);
    PA_Variable integers = PA_CreateVariable(eVK_ArrayInteger);
    PA_ResizeArray(&integers, 1);
    PA_SetIntegerInArray(integers, 1, -7);
    EXPECT_EQ(PA_GetIntegerInArray(integers, 1), -7);
    EXPECT_EQ(PA_GetIntegerInArray(reals, 1), 0);

    PA_Variable nullData = Record(eVK_ArrayLongint);
    // A count of 3 with no data behind it: index 1 passes the range check, so the accessors must
    // also test the data pointer before using it.
    nullData.value.array.count = 3;
    EXPECT_EQ(PA_GetLongintInArray(nullData, 1), 0);
    PA_SetLongintInArray(nullData, 1, 1);

    for (PA_Variable* v : {&times, &longints, &dates, &reals, &integers})
        PA_ClearVariable(v);
    EXPECT_EQ(host.LiveHandles(), 0u);
}

TEST_F(HostTest, StoringBackTheSameTextFreesNothing)
{
    PA_Variable v = PA_CreateVariable(eVK_ArrayText);
    PA_ResizeArray(&v, 1);
    PA_Unistring u = PA_CreateUnistring(u"kept");
    PA_SetStringInArray(v, 1, &u);
    // This record refers to the very string the element holds. Freeing the old text before storing
    // would leave the element with a released string.
    PA_Unistring again = PA_GetStringInArray(v, 1);
    host.ClearCalls();
    PA_SetStringInArray(v, 1, &again);
    EXPECT_EQ(host.CountOf(-614), 0u);
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(v, 1)), u"kept");
    // A null string pointer is ignored and does not clear the element.
    PA_SetStringInArray(v, 1, nullptr);
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(v, 1)), u"kept");
    PA_ClearVariable(&v);
    EXPECT_EQ(+host.fBadReleases, 0);
    EXPECT_EQ(host.LiveUnistrings(), 0u);
}

// Checks pictures, objects and blobs alike: storing the reference an element already holds
// releases nothing, and storing another one releases the old.
TEST_F(HostTest, ReferenceElementsFreeOnlyWhatTheyReplace)
{
    PA_Variable pictures = PA_CreateVariable(eVK_ArrayPicture);
    PA_ResizeArray(&pictures, 1);
    PA_Picture p = host.NewPicture("p");
    PA_SetPictureInArray(pictures, 1, p);
    host.ClearCalls();
    PA_SetPictureInArray(pictures, 1, p);
    EXPECT_EQ(host.CountOf(-620), 0u) << "the picture the element holds is not freed";
    PA_Picture q = host.NewPicture("q");
    PA_SetPictureInArray(pictures, 1, q);
    EXPECT_EQ(host.References(p), 0);
    EXPECT_EQ(PA_GetPictureInArray(pictures, 1), q);

    PA_Variable objects = PA_CreateVariable(eVK_ArrayObject);
    PA_ResizeArray(&objects, 1);
    PA_ObjectRef o = host.NewObject();
    PA_SetObjectInArray(objects, 1, o);
    PA_SetObjectInArray(objects, 1, o);
    // Storing the same object twice neither releases it nor adds a reference.
    EXPECT_EQ(host.References(o), 1);
    EXPECT_EQ(PA_GetObjectInArray(objects, 1), o);

    PA_Variable blobs = PA_CreateVariable(eVK_ArrayBlob);
    PA_ResizeArray(&blobs, 1);
    PA_Handle first = host.NewHandle("1");
    PA_SetBlobInArray(blobs, 1, PA_BlobElement{1, first});
    // The new handle is owned by the array at once; the test keeps no copy, and the closing live
    // count shows that it was freed.
    PA_SetBlobInArray(blobs, 1, PA_BlobElement{2, host.NewHandle("22")});
    EXPECT_FALSE(host.IsHandle(first));
    EXPECT_EQ(+(PA_GetBlobInArray(blobs, 1).size), 2);

    for (PA_Variable* v : {&pictures, &objects, &blobs})
        PA_ClearVariable(v);
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.LivePictures(), 0u);
    EXPECT_EQ(host.LiveObjects(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

}  // namespace
