// Every wrapper of the layer in one table, called through the test host
// with zero or null arguments (and a few rows more for the selectors that
// only a non-null argument or a mode reaches): the selectors each sends, in
// order, named from the one selector table. Each call reaches the host with
// a cleared error, nothing the host never made is freed, and together the
// rows send every selector of the table. A second table gives the wrappers
// whose arguments go straight into the block distinct arguments and finds
// each in its field.
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "plugin_api/Selectors.h"
#include "tests/plugin_api/PluginMainProbe.h"

namespace {

using vemo::testhost::Record;
namespace S = pa_selector;

// Calls a wrapper with every argument zero or null.
template <typename R, typename... A>
void CallWithZeros(R (*wrapper)(A...))
{
    // The tuple holds one plain object for each parameter. Stripping the reference and the const
    // gives a reference parameter an object of its own to bind to, and the empty braces
    // value-initialise the elements: numbers become 0, pointers null and plain structs all zeros.
    // For a wrapper that takes an int32_t and a PA_Unichar* the tuple is {0, nullptr}; for one
    // without parameters it is empty.
    std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> arguments{};
    // R and A are deduced from the wrapper's address, so a row keeps working when a signature
    // changes; the name of an overloaded function could not be deduced. The elements go in as
    // lvalues, which a T& parameter needs and a parameter taken by value accepts too. The result
    // is dropped without being released: the table test looks at the calls and the bad releases
    // and does not count what is left alive.
    std::apply([&](auto&... a) { wrapper(a...); }, arguments);
}

// The same with a zeroed record of our own as the first argument, for the
// setters that write into the caller's record.
template <typename R, typename... A>
void CallWithRecord(R (*wrapper)(PA_Variable*, A...))
{
    // Kind 0 with zeros elsewhere means that a setter finds no earlier handle, text or reference
    // in the record. The record goes out of scope without a PA_ClearVariable, since that could add
    // a call to the list that the row checks.
    PA_Variable record = Record(0);
    // Only the parameters after the record are in A, because the signature above names
    // PA_Variable* outright. A wrapper whose first parameter has another type does not match and
    // fails to compile.
    std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> arguments{};
    // The address of the local record comes first and the zeros follow in order. CallWithZeros
    // would pass a null PA_Variable* instead, which leaves a setter nothing to write to; hence the
    // separate INTO_RECORD rows.
    std::apply([&](auto&... a) { wrapper(&record, a...); }, arguments);
}

// The records of a key event of a plug-in area.
struct KeyEvent {
    // The event, the array and the block are members of one object so that they live as long as
    // the call that reads them. Their braces zero them before the constructor links them.
    PA_AreaEvent event{};
    // Slots 1 to 5 stay null; the constructor fills slot 0 alone.
    void* params[6]{};
    PluginBlock block{};
    // Links the block to the array and slot 0 of the array to the event, all inside this one
    // object. A copy of a KeyEvent would still point into the original, so the row builds one
    // inside its lambda and passes the address of its block.
    KeyEvent()
    {
        // The hand-written PA_GetKey row depends on this event: it expects one GetKey call, while
        // the ZEROS row of the same wrapper, which passes a null block, expects no call at all.
        event.code = 3;
        params[0] = &event;
        // Without this link the params of the block would still be null from the braces above, and
        // the event would be out of the wrapper's reach.
        block.params = params;
    }
};

// A row's wrapper and its call with every argument zero or null, or with
// a record of our own to write into.
#define ZEROS(wrapper) #wrapper, [] { CallWithZeros(&wrapper); }
// Both macros expand to two initialisers, the name and the call, so a row adds just its selectors
// after them. The name is the macro argument as written, which keeps the trace and the call from
// drifting apart. The comma outside the braces is what makes two members of one macro.
#define INTO_RECORD(wrapper) #wrapper, [] { CallWithRecord(&wrapper); }

// One line of the first table. It is an aggregate filled in declaration order, and the macros
// supply its first two members, so the members cannot be reordered without changing the macros and
// the hand-written rows.
struct WrapperRow {
    const char* wrapper;
    // A plain function pointer is enough because the lambdas capture nothing. What a call needs
    // beyond zeros, such as a KeyEvent or a PA_PointerRecord, the lambda makes itself.
    void (*call)();
    // The full list in order, repeats included. An empty list is a demand as well: with these
    // arguments the wrapper must return without calling the host, as the rows of PA_DisposeHandle
    // and PA_DisposeUnistring ask.
    std::vector<int32_t> selectors;
};

// Turns selectors into names so that a mismatch prints as two readable lists and not as bare
// numbers. Order and repeats are kept: {S::NewWindowStyle, S::NewWindow} becomes two names in that
// order, and an empty list stays empty.
std::vector<std::string> Named(const std::vector<int32_t>& selectors)
{
    std::vector<std::string> names;
    for (const int32_t selector : selectors) {
        // A null name means that the selector is not in the table.
        const char* name = S::NameOf(selector);
        // For such a selector the number is kept in the text: a stray 12345 shows as "unknown
        // 12345" in the list of what was sent, next to the names the row expected. The null must
        // be caught here, since building a std::string from a null pointer is undefined.
        names.push_back(name ? name : "unknown " + std::to_string(selector));
    }
    return names;
}

// Walks the rows in order against one host: clear the list of calls, run the wrapper, compare what
// the host saw. What holds for the run as a whole is checked after the loop. The checks are
// EXPECTs, so a failing row does not keep the later ones from running, and the selectors it sent
// still count towards the coverage of the table.
TEST_F(HostTest, EveryWrapperSendsItsSelectors)
{
    // The rows share the host and whatever state the wrappers keep, so their order counts.
    // PA_UseVirtualStructure is followed at once by PA_UseRealStructure, and the PA_CountFields
    // row further down expects the plain CountFields; a hand-written row at the end switches the
    // mode on, expects CountVirtualFields and switches it off again. The other hand-written rows
    // pass a "<>" name, a non-null pointer or an event, because the zero rows of the same wrappers
    // send another selector or nothing.
    const WrapperRow rows[] = {
        {ZEROS(PA_IsDatabaseLocked), {S::ApplicationInfo}},
        {ZEROS(PA_IsCompiled), {S::ApplicationInfo}},
        {ZEROS(PA_IsOstraClient), {S::ApplicationInfo}},
        {ZEROS(PA_IsOstraServer), {S::ApplicationInfo}},
        {ZEROS(PA_IsOstraMono), {S::ApplicationInfo}},
        {ZEROS(PA_IsWebProcess), {S::ApplicationInfo}},
        {ZEROS(PA_GetMessagesStatus), {S::ApplicationInfo}},
        {ZEROS(PA_SetMessagesStatus), {S::SetMessagesStatus}},
        {ZEROS(PA_SetThermometerRect), {S::SetThermometerRect}},
        {ZEROS(PA_GetStructureName), {S::ApplicationInfo}},
        {ZEROS(PA_GetDataName), {S::ApplicationInfo}},
        {ZEROS(PA_GetApplicationFullPath), {S::GetApplicationFullPath}},
        {ZEROS(PA_GetStructureFullPath), {S::GetStructureFullPath}},
        {ZEROS(PA_GetOstraPreferencesFilePath), {S::GetOstraPreferencesFilePath}},
        {ZEROS(PA_GetOstrafolder), {S::GetOstrafolder}},
        {ZEROS(PA_FindPackage), {S::FindPackage}},
        {ZEROS(PA_PackageInfo), {S::PackageInfo}},
        {ZEROS(PA_QuitOstra), {S::QuitOstra}},
        {ZEROS(PA_GetPlatformInterface), {S::GetPlatformInterface}},
        {ZEROS(PA_GetToolBarInfo), {S::GetToolBarInfo}},
        {ZEROS(PA_ShowHideToolBar), {S::ShowHideToolBar}},
        {ZEROS(PA_GetTipsEnabled), {S::GetTipsEnabled}},
        {ZEROS(PA_SetTipsEnabled), {S::SetTipsEnabled}},
        {ZEROS(PA_CheckFreeStack), {S::CheckFreeStack}},
        {ZEROS(PA_GetCenturyInfo), {S::GetCenturyInfo}},
        {ZEROS(PA_GetOstraHInstance), {S::GetOstraHInstance}},
        {ZEROS(PA_GetAreaEvent), {}},
        {ZEROS(PA_GetAreaRect), {}},
        {ZEROS(PA_GetAreaName), {}},
        {ZEROS(PA_GetAreaObjectName), {}},
        {ZEROS(PA_SetAreaReference), {}},
        {ZEROS(PA_GetAreaReference), {}},
        {ZEROS(PA_GetHDC), {}},
        {ZEROS(PA_DontTakeEvent), {}},
        {ZEROS(PA_GetAdvancedProperties), {}},
        {ZEROS(PA_GetPluginProperties), {}},
        {ZEROS(PA_SetAdvancedProperties), {}},
        {ZEROS(PA_GetAdvancedPropertiesToDispose), {}},
        {ZEROS(PA_SetAdvancedPropertiesEditable), {}},
        {ZEROS(PA_SetMenuIcon), {}},
        {ZEROS(PA_SetAreaFocusable), {}},
        {ZEROS(PA_IsActivated), {}},
        {ZEROS(PA_IsDeActivated), {}},
        {ZEROS(PA_AcceptSelect), {}},
        {ZEROS(PA_AcceptDeselect), {}},
        {ZEROS(PA_CustomizeDesignMode), {}},
        {ZEROS(PA_CallPluginAreaMethod), {}},
        {ZEROS(PA_GotoNextField), {}},
        {ZEROS(PA_GotoPreviousField), {}},
        {ZEROS(PA_GetClick), {}},
        {ZEROS(PA_GetMouseWheelIncrement), {}},
        {ZEROS(PA_GetPageChange), {}},
        {ZEROS(PA_RequestRedraw), {}},
        {ZEROS(PA_IsAreaVisible), {}},
        {ZEROS(PA_PublishWebPicture), {}},
        {ZEROS(PA_SendHTML), {}},
        {ZEROS(PA_SendWebPicture), {}},
        {ZEROS(PA_GetWebDataToDispose), {}},
        {ZEROS(PA_RedrawArea), {S::RedrawArea}},
        {ZEROS(PA_GetAreaPortBounds), {S::GetAreaPortBounds}},
        {ZEROS(PA_GetKey), {}},
        {ZEROS(PA_UseQuartzAxis), {}},
        {ZEROS(PA_UseQuickdrawAxis), {}},
        {ZEROS(PA_GetVariable), {S::GetVariable}},
        {ZEROS(PA_SetVariable), {S::SetVariable}},
        {ZEROS(PA_GetArrayNbElements), {}},
        {ZEROS(PA_GetArrayCurrent), {}},
        {ZEROS(PA_SetArrayCurrent), {}},
        {ZEROS(PA_ResizeArray), {}},
        {ZEROS(PA_GetIntegerInArray), {}},
        {ZEROS(PA_GetLongintInArray), {}},
        {ZEROS(PA_GetTimeInArray), {}},
        {ZEROS(PA_GetRealInArray), {}},
        {ZEROS(PA_GetDateInArray), {}},
        {ZEROS(PA_GetBooleanInArray), {}},
        {ZEROS(PA_GetStringInArray), {}},
        {ZEROS(PA_GetPictureInArray), {}},
        {ZEROS(PA_GetObjectInArray), {}},
        {ZEROS(PA_GetBlobInArray), {}},
        {ZEROS(PA_GetPointerInArray), {}},
        {ZEROS(PA_GetArrayInArray), {}},
        {ZEROS(PA_SetIntegerInArray), {}},
        {ZEROS(PA_SetLongintInArray), {}},
        {ZEROS(PA_SetTimeInArray), {}},
        {ZEROS(PA_SetRealInArray), {}},
        {ZEROS(PA_SetDateInArray), {}},
        {ZEROS(PA_SetBooleanInArray), {}},
        {ZEROS(PA_SetPointerInArray), {}},
        {ZEROS(PA_SetStringInArray), {}},
        {ZEROS(PA_SetPictureInArray), {}},
        {ZEROS(PA_SetBlobInArray), {}},
        {ZEROS(PA_SetObjectInArray), {}},
        {ZEROS(PA_SetArrayInArray), {}},
        {ZEROS(PA_DialOstraSetEnable), {S::DialOstraSetEnable}},
        {ZEROS(PA_DialOstraGetVariable), {S::DialOstraGetVariable}},
        {ZEROS(PA_DialOstraSetVariable), {S::DialOstraSetVariable}},
        {ZEROS(PA_DialOstraGetLong), {S::DialOstraGetLong}},
        {ZEROS(PA_DialOstraSetLong), {S::DialOstraSetLong}},
        {ZEROS(PA_DialOstraGetReal), {S::DialOstraGetReal}},
        {ZEROS(PA_DialOstraSetReal), {S::DialOstraSetReal}},
        {ZEROS(PA_DialOstraGetString), {S::DialOstraGetString}},
        {ZEROS(PA_DialOstraSetString), {S::DialOstraSetString}},
        {ZEROS(PA_DialOstraGetText), {S::DialOstraGetText}},
        {ZEROS(PA_DialOstraSetText), {S::DialOstraSetText}},
        {ZEROS(PA_DialOstraSetPicture), {S::DialOstraSetPicture}},
        {ZEROS(PA_DialOstraSaveVariables), {S::DialOstraSaveVariables}},
        {ZEROS(PA_DialOstraRestoreVariables), {S::DialOstraRestoreVariables}},
        {ZEROS(PA_DialOstraGetArrayReal), {S::DialOstraGetArrayReal}},
        {ZEROS(PA_DialOstraGetArrayString), {S::DialOstraGetArrayString}},
        {ZEROS(PA_DialOstraGetArrayLong), {S::DialOstraGetArrayLong}},
        {ZEROS(PA_DialOstraSetAreaHandler), {S::DialOstraSetAreaHandler}},
        {ZEROS(PA_DialOstraGetVariableRect), {S::DialOstraGetVariableRect}},
        {ZEROS(PA_DialOstraSetVariableRect), {S::DialOstraSetVariableRect}},
        {ZEROS(PA_DialOstraSetArrayTextFromResource), {S::DialOstraSetArrayTextFromResource}},
        {ZEROS(PA_DialOstraSetArrayTextFromTableList), {S::DialOstraSetArrayTextFromTableList}},
        {ZEROS(PA_DialOstraSetArrayTextFromFieldList), {S::DialOstraSetArrayTextFromFieldList}},
        {ZEROS(PA_DialOstraBeginUpdateVariables), {S::DialOstraBeginUpdateVariables}},
        {ZEROS(PA_DialOstraEndUpdateVariables), {S::DialOstraEndUpdateVariables}},
        {ZEROS(PA_DialOstraNewArrayString), {S::DialOstraNewArrayString}},
        {ZEROS(PA_DialOstraSetArrayString), {S::DialOstraSetArrayString}},
        {ZEROS(PA_DialOstraSetDate), {S::DialOstraSetDate}},
        {ZEROS(PA_DialOstraGetDate), {S::DialOstraGetDate}},
        {ZEROS(PA_DialOstraShowHideVariable), {S::DialOstraShowHideVariable}},
        {ZEROS(PA_DialOstraGotoPage), {S::DialOstraGotoPage}},
        {ZEROS(PA_DialOstraGetCurrentPage), {S::DialOstraGetCurrentPage}},
        {ZEROS(PA_DialOstraNewTableFieldHList), {S::DialOstraNewTableFieldHList}},
        {ZEROS(PA_DialOstraDisposeHList), {S::DialOstraDisposeHList}},
        {ZEROS(PA_DialOstraGetDragInfo), {S::DialOstraGetDragInfo}},
        {ZEROS(PA_DialOstraGetTableFieldHListCurrent), {S::DialOstraGetTableFieldHListCurrent}},
        {ZEROS(PA_DialOstraSetTableFieldHListCurrent), {S::DialOstraSetTableFieldHListCurrent}},
        {ZEROS(PA_DialOstraNewArrayLong), {S::DialOstraNewArrayLong}},
        {ZEROS(PA_DialOstraSetArrayLong), {S::DialOstraSetArrayLong}},
        {ZEROS(PA_DialOstraSetArrayTextFromTTR), {S::DialOstraSetArrayTextFromTTR}},
        {ZEROS(PA_DialOstraGetArraySize), {S::DialOstraGetArraySize}},
        {ZEROS(PA_DialOstraDeleteArrayElements), {S::DialOstraDeleteArrayElements}},
        {ZEROS(PA_DialOstraRedrawExternalArea), {S::DialOstraRedrawExternalArea}},
        {ZEROS(PA_DialOstraNewArrayPicture), {S::DialOstraNewArrayPicture}},
        {ZEROS(PA_DialOstraSetArrayPicture), {S::DialOstraSetArrayPicture}},
        {ZEROS(PA_DialOstraSetArrayPictureFromResources), {S::DialOstraSetArrayPictureFromResources}},
        {ZEROS(PA_DialOstraSetEnterable), {S::DialOstraSetEnterable}},
        {ZEROS(PA_DialOstraSetMin), {S::DialOstraSetMin}},
        {ZEROS(PA_DialOstraSetMinDate), {S::DialOstraSetMin}},
        {ZEROS(PA_DialOstraSetMax), {S::DialOstraSetMax}},
        {ZEROS(PA_DialOstraSetMaxDate), {S::DialOstraSetMax}},
        {ZEROS(PA_DialOstraSetUserData), {S::DialOstraSetUserData}},
        {ZEROS(PA_DialOstraGetUserData), {S::DialOstraGetUserData}},
        {ZEROS(PA_DialOstraSet3StatesCheckBox), {S::DialOstraSet3StatesCheckBox}},
        {ZEROS(PA_DialOstraDialOstraFromWindow), {S::DialOstraDialOstraFromWindow}},
        {ZEROS(PA_DialOstraWindowFromDialOstra), {S::DialOstraWindowFromDialOstra}},
        {ZEROS(PA_DialOstraNewArrayReal), {S::DialOstraNewArrayReal}},
        {ZEROS(PA_DialOstraSetArrayReal), {S::DialOstraSetArrayReal}},
        {ZEROS(PA_DialOstraSetEntryFilter), {S::DialOstraSetEntryFilter}},
        {ZEROS(PA_DialOstraSetDisplayFormat), {S::DialOstraSetDisplayFormat}},
        {ZEROS(PA_DialOstraNewArrayText), {S::DialOstraNewArrayText}},
        {ZEROS(PA_DialOstraSetArrayText), {S::DialOstraSetArrayText}},
        {ZEROS(PA_DialOstraGetArrayText), {S::DialOstraGetArrayText}},
        {ZEROS(PA_DialOstraDisposeEmptyDialog), {S::DialOstraDisposeEmptyDialog}},
        {ZEROS(PA_DialOstraShowHideObject), {S::DialOstraShowHideObject}},
        {ZEROS(PA_DialOstraSetTime), {S::DialOstraSetTime}},
        {ZEROS(PA_DialOstraGetTime), {S::DialOstraGetTime}},
        {ZEROS(PA_DialOstraSetObjectTitle), {S::DialOstraSetObjectTitle}},
        {ZEROS(PA_DialOstraUpdateObjectTitle), {S::DialOstraUpdateObjectTitle}},
        {ZEROS(PA_DialOstraAllowXResize), {S::DialOstraAllowXResize}},
        {ZEROS(PA_DialOstraAllowYResize), {S::DialOstraAllowYResize}},
        {ZEROS(PA_DialOstraGetWindowMinMaxInfo), {S::DialOstraGetWindowMinMaxInfo}},
        {ZEROS(PA_DialOstraSetWindowSize), {S::DialOstraSetWindowSize}},
        {ZEROS(PA_DialOstraFindArrayLong), {S::DialOstraFindArrayLong}},
        {ZEROS(PA_DialOstraFindArrayReal), {S::DialOstraFindArrayReal}},
        {ZEROS(PA_DialOstraGetLastObject), {S::DialOstraGetLastObject}},
        {ZEROS(PA_DialOstraGotoVariable), {S::DialOstraGotoVariable}},
        {ZEROS(PA_DialOstraCancelValidate), {S::DialOstraCancelValidate}},
        {ZEROS(PA_DialOstraHighlightText), {S::DialOstraGotoVariable, S::DialOstraHighlightText}},
        {ZEROS(PA_Alert), {S::Alert}},
        {ZEROS(PA_CharAlert), {S::Alert}},
        {ZEROS(PA_Confirm), {S::Confirm}},
        {ZEROS(PA_Request), {S::Request}},
        {ZEROS(PA_AboutDialog), {S::AboutDialog}},
        {ZEROS(PA_QueryDialog), {S::Query}},
        {ZEROS(PA_OrderByDialog), {S::OrderBy}},
        {ZEROS(PA_NewDialog), {S::NewDialog}},
        {ZEROS(PA_OpenDialog), {S::OpenDialog}},
        {ZEROS(PA_ModalDialog), {S::ModalDialog}},
        {ZEROS(PA_CloseDialog), {S::CloseDialog}},
        {ZEROS(PA_ConvertPicture), {S::ConvertPicture}},
        {ZEROS(PA_PictureToGIF), {S::ConvertPicture}},
        {ZEROS(PA_PictureToEMF), {S::ConvertPicture}},
        {ZEROS(PA_GetDragAndDropInfo), {}},
        {ZEROS(PA_GetDragPositions), {}},
        {ZEROS(PA_CustomizeDragOver), {}},
        {ZEROS(PA_AllowDrop), {}},
        {ZEROS(PA_GetDragAndDropContext), {}},
        {ZEROS(PA_GetDragAndDropKind), {}},
        {ZEROS(PA_GetDragAndDropTableField), {}},
        {ZEROS(PA_GetDragAndDropVariable), {S::GetDragAndDropVariable}},
        {ZEROS(PA_DragAndDrop), {S::DragAndDrop}},
        {ZEROS(PA_GetDragAndDropPasteboard), {S::GetDragAndDropPasteboard}},
        {ZEROS(PA_IsPasteboardDataAvailable), {S::IsPasteboardDataAvailable}},
        {ZEROS(PA_GetPasteboardData), {S::GetPasteboardData}},
        {ZEROS(PA_GetPasteboardDataSize), {S::GetPasteboardDataSize}},
        {ZEROS(PA_SetPasteboardData), {S::SetPasteboardData}},
        {ZEROS(PA_GetLastError), {}},
        {ZEROS(PA_NewHandle), {S::Memory}},
        {ZEROS(PA_DisposeHandle), {}},
        {ZEROS(PA_SetHandleSize), {S::Memory}},
        {ZEROS(PA_GetHandleSize), {S::Memory}},
        {ZEROS(PA_LockHandle), {S::Memory}},
        {ZEROS(PA_UnlockHandle), {S::Memory}},
        {ZEROS(PA_GetHandleState), {S::Memory}},
        {ZEROS(PA_SetHandleState), {S::Memory}},
        {ZEROS(PA_CreateUnistring), {S::CreateUnistring}},
        {ZEROS(PA_SetUnistring), {}},
        {ZEROS(PA_DisposeUnistring), {}},
        {ZEROS(PA_GetUnistring), {}},
        {ZEROS(PA_GetUnistringLength), {}},
        {ZEROS(PA_GetUnicharsLength), {}},
        {ZEROS(PA_CopyUnichars), {}},
        {ZEROS(PA_MoveBlock), {}},
        {ZEROS(PA_CompareUniBuffers), {S::Compare}},
        {ZEROS(PA_CompareUnichars), {S::Compare}},
        {ZEROS(PA_CompareUnistrings), {S::Compare}},
        {ZEROS(PA_GetStringField), {S::GetField}},
        {ZEROS(PA_GetBlobField), {S::GetField}},
        {ZEROS(PA_GetBlobHandleField), {S::GetField}},
        {ZEROS(PA_GetPictureField), {S::GetField}},
        {ZEROS(PA_GetRealField), {S::GetField}},
        {ZEROS(PA_GetLongintField), {S::GetField}},
        {ZEROS(PA_GetTimeField), {S::GetField}},
        {ZEROS(PA_GetIntegerField), {S::GetField}},
        {ZEROS(PA_GetBooleanField), {S::GetField}},
        {ZEROS(PA_GetDateField), {S::GetField}},
        {ZEROS(PA_GetObjectField), {S::GetField}},
        {ZEROS(PA_SetStringField), {S::SetField}},
        {ZEROS(PA_SetBlobField), {S::SetField}},
        {ZEROS(PA_SetBlobHandleField), {S::SetField}},
        {ZEROS(PA_SetPictureField), {S::SetField}},
        {ZEROS(PA_SetRealField), {S::SetField}},
        {ZEROS(PA_SetLongintField), {S::SetField}},
        {ZEROS(PA_SetTimeField), {S::SetField}},
        {ZEROS(PA_SetIntegerField), {S::SetField}},
        {ZEROS(PA_SetBooleanField), {S::SetField}},
        {ZEROS(PA_SetDateField), {S::SetField}},
        {ZEROS(PA_SetObjectField), {S::SetField}},
        {ZEROS(PA_FormatString), {S::Format}},
        {ZEROS(PA_FormatReal), {S::Format}},
        {ZEROS(PA_FormatLongint), {S::Format}},
        {ZEROS(PA_FormatDate), {S::Format}},
        {ZEROS(PA_FormatTime), {S::Format}},
        {ZEROS(PA_EvalReal), {S::Evaluate}},
        {ZEROS(PA_EvalLongint), {S::Evaluate}},
        {ZEROS(PA_EvalDate), {S::Evaluate}},
        {ZEROS(PA_EvalTime), {S::Evaluate}},
        {ZEROS(PA_CompareMacStrings), {S::CompareMacStrings}},
        {ZEROS(PA_ConvertStrings), {S::Transfer}},
        {ZEROS(PA_ConvertCharsetToCharset), {S::ConvertCharsetToCharset}},
        {ZEROS(PA_GetExportFilter), {S::GetExportFilter}},
        {ZEROS(PA_GetImportFilter), {S::GetImportFilter}},
        {ZEROS(PA_GetPackedRecord), {S::GetPackedRecord}},
        {ZEROS(PA_SetPackedRecord), {S::SetPackedRecord}},
        {ZEROS(PA_CopyNamedSelection), {S::CopyNamedSelection}},
        {ZEROS(PA_CutNamedSelection), {S::CopyNamedSelection}},
        {ZEROS(PA_UseNamedSelection), {S::UseNamedSelection}},
        {ZEROS(PA_ClearNamedSelection), {S::ClearNamedSelection}},
        {ZEROS(PA_CreateEmptySet), {S::CreateEmptySet}},
        {ZEROS(PA_CreateSet), {S::CreateSet}},
        {ZEROS(PA_UseSet), {S::UseSet}},
        {ZEROS(PA_DeleteSet), {S::DeleteSet}},
        {ZEROS(PA_AddToSet), {S::AddToSet}},
        {ZEROS(PA_CreateMethod), {S::CreateMethod}},
        {ZEROS(PA_ModifyMethod), {S::ModifyMethod}},
        {ZEROS(PA_ExecuteMethod), {S::ExecuteMethod}},
        {ZEROS(PA_ExecuteFunction), {S::ExecuteFunction}},
        {ZEROS(PA_Tokenize), {S::Tokenize}},
        {ZEROS(PA_Detokenize), {S::Detokenize}},
        {ZEROS(PA_ByteSwapTokens), {S::ByteSwapTokens}},
        {ZEROS(PA_ExecuteTokens), {S::ExecuteTokens}},
        {ZEROS(PA_ExecuteTokensAsFunction), {S::ExecuteTokensAsFunction}},
        {ZEROS(PA_GetMethodID), {S::GetMethodID}},
        {ZEROS(PA_ExecuteMethodByID), {S::Memory, S::Memory, S::Memory, S::ExecuteMethodByID, S::Memory, S::Memory, S::Memory, S::Memory}},
        {ZEROS(PA_GetCommandID), {S::GetCommandID}},
        {ZEROS(PA_GetCommandName), {S::GetCommandName}},
        {ZEROS(PA_LocaliseStringByID), {S::LocaliseString}},
        {ZEROS(PA_LocaliseString), {S::LocaliseString}},
        {ZEROS(PA_ExecuteObjectMethod), {S::Memory, S::Memory, S::CreateUnistring, S::ExecuteMemberMethod, S::Memory, S::Memory}},
        {ZEROS(PA_ExecuteCollectionMethod), {S::Memory, S::Memory, S::CreateUnistring, S::ExecuteMemberMethod, S::Memory, S::Memory}},
        {ZEROS(PA_CreatePicture), {S::CreatePicture}},
        {ZEROS(PA_DisposePicture), {S::DisposePicture}},
        {ZEROS(PA_DuplicatePicture), {S::DuplicatePicture}},
        {ZEROS(PA_GetPictureData), {S::GetPictureData}},
        {ZEROS(PA_CreateNativePictureForScreen), {S::CreateNativePictureForScreen}},
        {ZEROS(PA_CreateNativePictureForPrinting), {S::CreateNativePictureForPrinting}},
        {ZEROS(PA_GetOstraVersion), {S::ApplicationInfo}},
        {ZEROS(PA_ExecuteCommandByID), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_CreateObject), {S::ApplicationInfo, S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_DisposeObject), {}},
        {ZEROS(PA_DuplicateObject), {}},
        {ZEROS(PA_GetObjectProperty), {S::GetProperty}},
        {ZEROS(PA_SetObjectProperty), {S::SetProperty}},
        {ZEROS(PA_RemoveObjectProperty), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_HasObjectProperty), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_GetObjectPropertyType), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_CreateCollection), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_DisposeCollection), {}},
        {ZEROS(PA_GetCollectionElement), {S::GetProperty}},
        {ZEROS(PA_SetCollectionElement), {S::SetProperty}},
        {ZEROS(PA_GetCollectionLength), {S::CreateUnistring, S::GetProperty, S::DisposeUnistring}},
        {ZEROS(PA_JsonParse), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory}},
        {ZEROS(PA_JsonStringify), {S::Memory, S::Memory, S::ExecuteCommandByID, S::Memory, S::Memory, S::GetStringVariable}},
        {ZEROS(PA_LockDatabase), {S::LockDatabase}},
        {ZEROS(PA_UnlockDatabase), {S::UnlockDatabase}},
        {ZEROS(PA_TryToOpenPrinterSession), {S::TryToOpenPrinterSession}},
        {ZEROS(PA_OpenPrinterSession), {S::OpenPrinterSession}},
        {ZEROS(PA_ClosePrinterSession), {S::ClosePrinterSession}},
        {ZEROS(PA_GetCarbonPrintSettings), {S::TryToOpenPrinterSession, S::PrintingRecord, S::ClosePrinterSession}},
        {ZEROS(PA_GetCarbonPageFormat), {S::TryToOpenPrinterSession, S::PrintingRecord, S::ClosePrinterSession}},
        {ZEROS(PA_GetWindowsPRINTDLG), {}},
        {ZEROS(PA_GetWindowsPrintingDC), {}},
        {ZEROS(PA_CountActiveProcess), {S::CountProcesses}},
        {ZEROS(PA_CountTotalProcess), {S::CountProcesses}},
        {ZEROS(PA_GetProcessInfo), {S::GetProcessInfo}},
        {ZEROS(PA_FreezeProcess), {S::FreezeProcess}},
        {ZEROS(PA_UnfreezeProcess), {S::UnfreezeProcess}},
        {ZEROS(PA_IsProcessDying), {S::IsProcessDying}},
        {ZEROS(PA_KillProcess), {S::KillProcess}},
        {ZEROS(PA_PutProcessToSleep), {S::PutProcessToSleep}},
        {ZEROS(PA_GetCurrentProcessNumber), {S::GetCurrentProcessNumber}},
        {ZEROS(PA_GetWindowProcess), {S::GetWindowProcess}},
        {ZEROS(PA_GetFrontWindowProcess), {S::GetWindowProcess}},
        {ZEROS(PA_SetWindowProcess), {S::SetWindowProcess}},
        {ZEROS(PA_Yield), {S::Yield}},
        {ZEROS(PA_YieldAbsolute), {S::YieldAbsolute}},
        {ZEROS(PA_WaitNextEvent), {S::WaitNextEvent}},
        {ZEROS(PA_UpdateProcessVariable), {S::UpdateProcessVariable}},
        {ZEROS(PA_BringProcessToFront), {S::BringProcessToFront}},
        {ZEROS(PA_NewProcess), {S::NewProcess}},
        {ZEROS(PA_PostMacEvent), {S::PostMacEvent}},
        {ZEROS(PA_RunInMainProcess), {S::RunInMainProcess}},
        {ZEROS(PA_ReceiveDocumentFromServer), {S::ReceiveDocumentFromServer}},
        {ZEROS(PA_SendDocumentToServer), {S::SendDocumentToServer}},
        {ZEROS(PA_DocumentExistOnServer), {S::DocumentExistOnServer}},
        {ZEROS(PA_SendDataToServer), {S::SendDataToServer}},
        {ZEROS(PA_ReceiveDataFromServer), {S::ReceiveDataFromServer}},
        {ZEROS(PA_CreateResource), {S::CreateResourceFromHandle}},
        {ZEROS(PA_CreateResourceFromHandle), {S::CreateResourceFromHandle}},
        {ZEROS(PA_RemoveResourceByID), {S::RemoveResource}},
        {ZEROS(PA_RemoveResourceByName), {S::RemoveResource}},
        {ZEROS(PA_GetResource), {S::GetResource}},
        {ZEROS(PA_GetResourceHandle), {S::GetResource}},
        {ZEROS(PA_WriteResourceHandle), {S::SetResource}},
        {ZEROS(PA_SetResource), {S::GetResource}},
        {ZEROS(PA_LockResource), {S::GetResource}},
        {ZEROS(PA_UnlockResource), {S::UnlockResource}},
        {ZEROS(PA_LockResourceHandle), {S::LockResourceHandle}},
        {ZEROS(PA_UnlockResourceHandle), {S::LockResourceHandle}},
        {ZEROS(PA_ReleaseResourceHandle), {S::ReleaseResource}},
        {ZEROS(PA_ReleaseResource), {S::ReleaseResource}},
        {ZEROS(PA_GetIndexedResource), {S::GetIndexedResource}},
        {ZEROS(PA_CountResources), {S::CountResources}},
        {ZEROS(PA_CountResourceKinds), {S::CountResourceKinds}},
        {ZEROS(PA_GetIndexedResourceKind), {S::GetIndexedResourceKind}},
        {ZEROS(PA_GetResourceName), {S::GetResourceName}},
        {ZEROS(PA_SetResourceName), {S::SetResourceName}},
        {ZEROS(PA_GetResourceSize), {S::GetResourceName}},
        {ZEROS(PA_GetResourceTimeStamp), {S::GetResourceTimeStamp}},
        {ZEROS(PA_GetResourceIDList), {S::GetResourceIDList}},
        {ZEROS(PA_GetResourceKindList), {S::GetResourceKindList}},
        {ZEROS(PA_OpenResFile), {S::OpenResFile}},
        {ZEROS(PA_CreateResFile), {S::CreateResFile}},
        {ZEROS(PA_GetDatabaseResFile), {S::GetDatabaseResFile}},
        {ZEROS(PA_UpdateResFile), {S::UpdateResFile}},
        {ZEROS(PA_UseResFile), {S::UseResFile}},
        {ZEROS(PA_CloseResFile), {S::CloseResFile}},
        {ZEROS(PA_GetUniqueResID), {S::GetUniqueResID}},
        {ZEROS(PA_DetachResource), {S::DetachResource}},
        {ZEROS(PA_OpenQuery), {S::Memory, S::Memory, S::Memory}},
        {ZEROS(PA_OpenOrderBy), {S::Memory, S::Memory, S::Memory}},
        {ZEROS(PA_QueryString), {}},
        {ZEROS(PA_QueryReal), {}},
        {ZEROS(PA_QueryTime), {}},
        {ZEROS(PA_QueryDate), {}},
        {ZEROS(PA_QueryLongint), {}},
        {ZEROS(PA_QueryInteger), {}},
        {ZEROS(PA_QueryBoolean), {}},
        {ZEROS(PA_AddFieldToOrderBy), {}},
        {ZEROS(PA_CloseQuery), {}},
        {ZEROS(PA_CloseOrderBy), {}},
        {ZEROS(PA_OrderBy), {S::Memory, S::Memory, S::OrderBy, S::Memory, S::Memory}},
        {ZEROS(PA_UseVirtualStructure), {}},
        {ZEROS(PA_UseRealStructure), {}},
        {ZEROS(PA_VirtualStructureDefined), {S::VirtualStructureDefined}},
        {ZEROS(PA_GetTrueTableNumber), {S::GetTrueTableNumber}},
        {ZEROS(PA_GetTrueFieldNumber), {S::GetTrueFieldNumber}},
        {ZEROS(PA_GetVirtualTableNumber), {S::GetVirtualTableNumber}},
        {ZEROS(PA_GetVirtualFieldNumber), {S::GetVirtualFieldNumber}},
        {ZEROS(PA_UseAutomaticRelations), {}},
        {ZEROS(PA_CreateRecord), {S::CreateRecord}},
        {ZEROS(PA_SaveRecord), {S::SaveRecord}},
        {ZEROS(PA_NextRecord), {S::NextRecord}},
        {ZEROS(PA_PreviousRecord), {S::PreviousRecord}},
        {ZEROS(PA_GotoSelectedRecord), {S::GotoSelectedRecord}},
        {ZEROS(PA_FirstRecord), {S::FirstRecord}},
        {ZEROS(PA_SelectedRecordNumber), {S::SelectedRecordNumber}},
        {ZEROS(PA_RecordsInSelection), {S::RecordsInSelection}},
        {ZEROS(PA_DeleteSelection), {S::DeleteSelection}},
        {ZEROS(PA_BeforeSelection), {S::BeforeSelection}},
        {ZEROS(PA_EndSelection), {S::EndSelection}},
        {ZEROS(PA_GotoRecord), {S::GotoRecord}},
        {ZEROS(PA_RecordNumber), {S::RecordNumber}},
        {ZEROS(PA_Locked), {S::Locked}},
        {ZEROS(PA_ReadWrite), {S::ReadOnly}},
        {ZEROS(PA_ReadOnly), {S::ReadOnly}},
        {ZEROS(PA_LoadRecord), {S::LoadRecord}},
        {ZEROS(PA_RelateOne), {S::RelateOne}},
        {ZEROS(PA_RelateMany), {S::RelateMany}},
        {ZEROS(PA_RelateOneSelection), {S::RelateOneSelection}},
        {ZEROS(PA_RelateManySelection), {S::RelateManySelection}},
        {ZEROS(PA_CreateElementsFromXMLDefinition), {S::CreateElementsFromXMLDefinition}},
        {ZEROS(PA_CountTables), {S::CountTables}},
        {ZEROS(PA_GetTableAndFieldNumbers), {S::GetTableAndFieldNumbers}},
        {ZEROS(PA_GetTableName), {S::GetTableName}},
        {ZEROS(PA_IsTableVisible), {S::GetTableName}},
        {ZEROS(PA_CountFields), {S::CountFields}},
        {ZEROS(PA_GetFieldName), {S::GetFieldName}},
        {ZEROS(PA_GetFieldProperties), {S::GetFieldName}},
        {ZEROS(PA_GetFieldRelation), {S::GetFieldList}},
        {ZEROS(PA_GetFieldList), {S::GetFieldList}},
        {ZEROS(PA_TableAndFieldPopup), {S::TableAndFieldPopup}},
        {ZEROS(PA_FieldPopup), {S::FieldPopup}},
        {ZEROS(PA_GetPointerKind), {}},
        {ZEROS(PA_GetPointerValueProperties), {}},
        {ZEROS(PA_GetUserName), {S::GetUserName}},
        {ZEROS(PA_GetCurrentUserID), {S::GetCurrentUserID}},
        {ZEROS(PA_GetUsersArray), {S::GetUsersArray}},
        {ZEROS(PA_GetGroupsArray), {S::GetGroupsArray}},
        {ZEROS(PA_CountConnectedUsers), {S::CountConnectedUsers}},
        {ZEROS(PA_CreateVariable), {}},
        {ZEROS(PA_ClearVariable), {S::ClearVariable}},
        {ZEROS(PA_CopyVariable), {S::CopyVariable}},
        {ZEROS(PA_GetVariableKind), {}},
        {ZEROS(PA_IsArrayVariable), {}},
        {ZEROS(PA_GetPointerValueKind), {}},
        {ZEROS(PA_GetLongintVariable), {}},
        {ZEROS(PA_GetTimeVariable), {}},
        {ZEROS(PA_GetRealVariable), {}},
        {ZEROS(PA_GetBooleanVariable), {}},
        {ZEROS(PA_GetPictureVariable), {}},
        {ZEROS(PA_GetObjectVariable), {}},
        {ZEROS(PA_GetCollectionVariable), {}},
        {ZEROS(PA_GetBlobHandleVariable), {}},
        {ZEROS(PA_GetDateVariable), {}},
        {ZEROS(PA_GetBlobVariable), {}},
        {ZEROS(PA_GetStringVariable), {S::GetStringVariable}},
        {INTO_RECORD(PA_SetLongintVariable), {}},
        {INTO_RECORD(PA_SetTimeVariable), {}},
        {INTO_RECORD(PA_SetRealVariable), {}},
        {INTO_RECORD(PA_SetBooleanVariable), {}},
        {INTO_RECORD(PA_SetDateVariable), {}},
        {INTO_RECORD(PA_SetPictureVariable), {}},
        {INTO_RECORD(PA_SetObjectVariable), {}},
        {INTO_RECORD(PA_SetCollectionVariable), {}},
        {INTO_RECORD(PA_SetStringVariable), {}},
        {INTO_RECORD(PA_SetBlobVariable), {}},
        {INTO_RECORD(PA_SetBlobHandleVariable), {S::Memory}},
        {INTO_RECORD(PA_SetOperationVariable), {}},
        {INTO_RECORD(PA_SetTableFieldVariable), {}},
        {ZEROS(PA_SetVariableOrFieldReference), {}},
        {ZEROS(PA_GetShortParameter), {}},
        {ZEROS(PA_GetLongParameter), {}},
        {ZEROS(PA_GetTimeParameter), {}},
        {ZEROS(PA_GetDoubleParameter), {}},
        {ZEROS(PA_GetStringParameter), {}},
        {ZEROS(PA_GetPictureParameter), {}},
        {ZEROS(PA_GetBlobHandleParameter), {}},
        {ZEROS(PA_GetObjectParameter), {}},
        {ZEROS(PA_GetCollectionParameter), {}},
        {ZEROS(PA_GetDateParameter), {}},
        {ZEROS(PA_GetVariableParameter), {}},
        {ZEROS(PA_GetBlobParameter), {}},
        {ZEROS(PA_GetPointerParameter), {S::ApplicationInfo}},
        {ZEROS(PA_SetShortParameter), {}},
        {ZEROS(PA_SetLongParameter), {}},
        {ZEROS(PA_SetTimeParameter), {}},
        {ZEROS(PA_SetDoubleParameter), {}},
        {ZEROS(PA_SetBlobHandleParameter), {}},
        {ZEROS(PA_SetDateParameter), {}},
        {ZEROS(PA_SetPictureParameter), {}},
        {ZEROS(PA_SetBlobParameter), {}},
        {ZEROS(PA_SetVariableParameter), {}},
        {ZEROS(PA_GetPointerValue), {}},
        {ZEROS(PA_SetPointerValue), {}},
        {ZEROS(PA_ReturnShort), {}},
        {ZEROS(PA_ReturnLong), {}},
        {ZEROS(PA_ReturnTime), {}},
        {ZEROS(PA_ReturnDouble), {}},
        {ZEROS(PA_ReturnDate), {}},
        {ZEROS(PA_ReturnString), {}},
        {ZEROS(PA_ReturnPicture), {}},
        {ZEROS(PA_ReturnBlobHandle), {}},
        {ZEROS(PA_ReturnObject), {}},
        {ZEROS(PA_ReturnCollection), {}},
        {ZEROS(PA_ReturnBlob), {}},
        {ZEROS(PA_UpdateVariables), {S::UpdateVariables}},
        {ZEROS(PA_GetHWND), {S::NativeWindow}},
        {ZEROS(PA_GetWindowPtr), {S::NativeWindow}},
        {ZEROS(PA_GetMainWindowHWND), {S::GetMainWindowHWND}},
        {ZEROS(PA_OpenPluginWindow), {S::OpenPluginWindow}},
        {ZEROS(PA_ClosePluginWindow), {S::ClosePluginWindow}},
        {ZEROS(PA_SetPluginWindowTitle), {S::SetPluginWindowTitle}},
        {ZEROS(PA_SetPluginAreaClipMode), {S::SetPluginAreaClipMode}},
        {ZEROS(PA_GetCurrentPage), {S::GetCurrentPage}},
        {ZEROS(PA_NewWindow), {S::NewWindowStyle, S::NewWindow}},
        {ZEROS(PA_CloseWindow), {S::CloseWindow}},
        {ZEROS(PA_SetWindowFocusable), {S::SetWindowFocusable}},
        {ZEROS(PA_IsWindowFocusable), {S::IsWindowFocusable}},
        {ZEROS(PA_GetWindowFocused), {S::WindowFocused}},
        {ZEROS(PA_SetWindowFocused), {S::SetWindowFocused}},
        {ZEROS(PA_IsWindowFocused), {S::WindowFocused}},
        {ZEROS(PA_CreateTip), {S::CreateTip}},
        {ZEROS(PA_GotoArea), {S::GotoArea}},
        {ZEROS(PA_UpdateEditMenu), {S::UpdateEditMenu}},
        {ZEROS(PA_GetCurrentTEHandle), {S::GetCurrentTEHandle}},
        {ZEROS(PA_StartWebServer), {S::StartWebServer}},
        {ZEROS(PA_StopWebServer), {S::StopWebServer}},
        {ZEROS(PA_GetWebServerInfo), {S::GetWebServerInfo}},
        {ZEROS(PA_SetWebTCPport), {S::SetWebTCPport}},
        {ZEROS(PA_GetWebContext), {S::GetWebContext}},
        {ZEROS(PA_GetWebTimeOut), {S::WebTimeOut}},
        {ZEROS(PA_SetWebTimeOut), {S::WebTimeOut}},
        {ZEROS(PA_OpenURL), {S::OpenURL}},
        {ZEROS(PA_InstallQuilletSpeller), {S::InstallQuilletSpeller}},
        {ZEROS(PA_GetQuilletSpellerProcPtr), {S::GetQuilletSpellerProcPtr}},
        {ZEROS(PA_FormulaEditor), {S::FormulaEditor}},
        {ZEROS(PA_PictureEditor), {S::PictureEditor}},
        {ZEROS(PA_MethodEditor), {S::MethodEditor}},
        {"PA_CountFields, virtual structure", [] { PA_UseVirtualStructure(); PA_CountFields(1); PA_UseRealStructure(); }, {S::CountVirtualFields}},
        {"PA_GetVariable, local name", [] { PA_GetVariable(u"<>x"); }, {S::GetLocalVariable}},
        {"PA_SetVariable, local name", [] { PA_SetVariable(u"<>x", Record(eVK_Longint), 0); }, {S::SetLocalVariable}},
        {"PA_GetPointerValue, a pointer", [] { PA_PointerRecord p{}; PA_GetPointerValue(&p); }, {S::GetPointerValue}},
        {"PA_SetPointerValue, a pointer", [] { PA_PointerRecord p{}; PA_SetPointerValue(&p, Record(eVK_Longint)); }, {S::SetPointerValue}},
        {"PA_GetPointerValueProperties, a pointer", [] { PA_PointerRecord p{}; p.kind = 1; int32_t k, a, b; PA_GetPointerValueProperties(&p, &k, &a, &b); }, {S::GetPointerValueProperties}},
        {"PA_SetUnistring, a unistring", [] { PA_Unistring u{}; PA_SetUnistring(&u, u"x"); }, {S::SetUnistring}},
        {"PA_GetKey, a key event", [] { KeyEvent key; PA_GetKey(&key.block, nullptr, nullptr, nullptr, nullptr, nullptr); }, {S::GetKey}},
    };
    // A set, because the check at the end asks whether a selector came up at all and not how
    // often; Memory alone is sent many times over.
    std::set<int32_t> sent;
    for (const WrapperRow& row : rows) {
        // Adds the wrapper's name to each failure until the end of this pass. The EXPECTs below
        // sit on the same lines for every row, so without it a failure would not tell which
        // wrapper it came from.
        SCOPED_TRACE(row.wrapper);
        // Must come before the call: the host adds to one list, and the selectors of the previous
        // row would otherwise stand in front of this row's.
        host.ClearCalls();
        row.call();
        std::vector<int32_t> selectors;
        // The host records the calls as they come in, so the list built here can be compared with
        // the row position by position.
        for (const auto& call : host.Calls()) {
            selectors.push_back(call.selector);
            // Here in is the block before the host answered, so the check sees the error that the
            // wrapper sent and not the host's result. A code left in the block from earlier use
            // shows up here, for each call of the wrapper and not just for the first. The unary
            // plus passes a promoted copy of the field instead of binding a reference to it.
            EXPECT_EQ(+call.in.error, 0) << S::NameOf(call.selector) << ": the error is cleared before the call";
        }
        // Equal vectors need the same length and the same order. PA_DialOstraHighlightText, for
        // one, must send DialOstraGotoVariable and then DialOstraHighlightText; the reverse order
        // fails its row, and so does one Memory call too many in PA_CreateObject.
        EXPECT_EQ(Named(selectors), Named(row.selectors));
        // Takes what was really sent and not what the row expects, so a wrong expectation cannot
        // make a selector count as covered.
        sent.insert(selectors.begin(), selectors.end());
    }
    // The count covers all the rows together. The check stands outside the loop and its trace, so
    // a failure here does not name the wrapper at fault.
    EXPECT_EQ(host.fBadReleases, 0);
    // The names are gathered first, so one failure lists all the missing selectors and not just
    // the first.
    std::vector<std::string> unsent;
    // The walk goes over the selector table and not over the rows. A selector added to the table
    // therefore fails the test until some row makes a wrapper send it.
    for (const S::Entry& entry : S::kAll)
        if (!sent.count(entry.selector))
            unsent.push_back(entry.name);
    // An empty list is the pass; otherwise the message prints the whole vector of names.
    EXPECT_TRUE(unsent.empty()) << "selectors no wrapper sent: " << ::testing::PrintToString(unsent);
}

// Arguments of the field rows: a number, a text, a pointer to a scratch
// buffer, or zero of whatever type the wrapper takes.
alignas(16) unsigned char gDummy[1024];

// Stands for a number of whatever arithmetic type the parameter has. The parameter picks T, so
// Num(3) arrives as an int16_t, an int32_t or a double of 3, and Num(1) as true where a bool is
// wanted. A row can thus be written without knowing the exact width of each parameter.
struct Num {
    // Explicit, so a bare number in a row is not turned into a Num behind the reader's back.
    explicit Num(double v) : value(v) {}
    // A double holds the small whole numbers of the rows exactly, and the 2.5 of the real
    // arguments too.
    double value;
    // Limits the conversion to arithmetic types. A Num in the place of a pointer, an enum or a
    // record does not compile, so a row that mixes up a number and a pointer is caught at build
    // time.
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    operator T() const
    {
        // The conversion drops a fraction: Num(2.5) would reach an integer parameter as 2. The
        // rows give 2.5 to arguments that are checked in the real field, so a value that passes
        // through an integer on its way arrives as 2 and fails.
        return T(value);
    }
};

// Stands for a non-null pointer of whatever type the parameter has. Each Ptr gives the address of
// gDummy, so a check has one known address to compare a field with, and a wrapper that writes
// through an out parameter lands in the scratch buffer.
struct Ptr {
    // T is the type pointed to and is deduced from the parameter. A parameter that is a number has
    // no such type, so a Ptr in its place does not compile, the counterpart of the limit in Num.
    template <typename T>
    operator T*() const
    {
        // The buffer is aligned to 16 bytes and zeroed before each row, so a wrapper that reads a
        // record of numbers or pointers through it finds zeros. Several Ptr arguments in one call
        // share the same bytes, and one result may overwrite another there; the rows look at the
        // block and not at these results.
        return reinterpret_cast<T*>(gDummy);
    }
};

// Marks an argument that the row does not check. For a pointer it gives null, where Ptr would give
// the scratch address, so PA_DialOstraSetLong(Zero(), Zero(), Num(3)) looks at the 3 alone.
struct Zero {
    // T has no limit here, unlike in Num and Ptr, so a Zero fits a number, a pointer and a record
    // passed by value alike.
    template <typename T>
    operator T() const
    {
        // The empty braces value-initialise: 0, false, null, or zeros throughout for a plain
        // struct.
        return T{};
    }
};

// Makes a writable copy of the literal, since parameters such as the name of PA_GetTableName are
// plain PA_Unichar pointers through which a wrapper may write. Each call adds a new string, so a
// text changed in one row leaves the texts of the others as they were.
PA_Unichar* Text(const char16_t* text)
{
    // Static, because a check may follow a pointer in the block after the wrapper has returned, as
    // the PA_CreateUnistring row does; a local string would be gone by then. A deque, because
    // emplace_back leaves the elements already there in place: a growing vector would move its
    // strings, and the characters of a short one with them. A call with two texts, such as
    // PA_CreateMethod, needs the first pointer to survive the making of the second.
    static std::deque<std::u16string> texts;
    // data() of a non-const string is writable and its text ends in a zero unit, which Units and
    // the u16string comparisons depend on to find the end.
    return texts.emplace_back(text).data();
}

// The two overloads bring a field of the block to one pointer type, whether it is declared as a
// pointer or as an integer, so the rows compare addresses in the same way for both. In the
// PA_CompareMacStrings row param1 and param2 hold addresses, while many other rows compare them as
// numbers.
const void* Address(const void* p)
{
    return p;
}

// Takes the integer fields; a narrower one widens to int64_t first.
const void* Address(int64_t value)
{
    // Reads the number back as the address it was made from. A field that kept the address whole
    // equals Address(gDummy); one that had cut it to 32 bits would not, for a buffer that lies
    // above 4 GB.
    return reinterpret_cast<const void*>(value);
}

// Reads the zero-terminated text that a field points to, so a row compares characters and not
// addresses and also holds if the wrapper passes a copy. The text must still be alive at this
// point, which Text sees to by keeping its strings.
std::u16string Units(const void* text)
{
    // A null becomes the text "(null)": a wrapper that left the field empty then fails the
    // comparison with readable output, whereas building a string from a null pointer is undefined.
    return text ? std::u16string(static_cast<const PA_Unichar*>(text)) : u"(null)";
}

// One line of the second table. The loop runs call, looks up the first call of the selector among
// what the host recorded and hands its block to check.
struct FieldRow {
    const char* wrapper;
    // Names the call to look at, so a wrapper may send other selectors before it. Two wrappers can
    // share one, as PA_GetTableName and PA_IsTableVisible do; the wrapper member is the label for
    // the trace.
    int32_t selector;
    void (*call)();
    // Gets the block as it was sent and not as it was answered, so a field that the host
    // overwrites with its result can still be compared with the argument.
    void (*check)(const HostCallBlock& in);
};

// The wrappers whose arguments go straight into the block: each argument
// reaches the field it belongs in, in the first call of the wrapper's
// selector.
TEST_F(HostTest, EveryWrapperSendsItsArguments)
{
    // Numbers that could be swapped differ within a row, such as 3, 5, 7 and 9, so an argument in
    // the wrong field gives a wrong value and no lucky match. Flags get 1, as a cleared field
    // holds 0 and would hide a flag that was not passed on. The text after each EXPECT names the
    // field, which the values alone would not tell.
    const FieldRow rows[] = {
        {"PA_CreateUnistring", S::CreateUnistring, [] { PA_CreateUnistring(Text(u"text")); },
         [](const HostCallBlock& in) { EXPECT_EQ(Units(Address(in.handle)), u"text") << "handle"; }},
        {"PA_SetUnistring", S::SetUnistring, [] { PA_SetUnistring(Ptr(), Text(u"text")); },
         [](const HostCallBlock& in) { EXPECT_EQ(Units(Address(in.handle)), u"text") << "handle"; }},
        {"PA_CreatePicture", S::CreatePicture, [] { PA_CreatePicture(Ptr(), Num(3)); },
         [](const HostCallBlock& in) {
             // The address goes into pointer1 and the length beside it into param1, as in the call
             // PA_CreatePicture("img", 3) of the test host's own tests. The scratch bytes are
             // zeros, so the picture made here has no meaningful content; the row is about the
             // block alone.
             EXPECT_EQ(Address(in.pointer1), Address(gDummy)) << "pointer1";
             EXPECT_EQ(+in.param1, 3) << "param1";
         }},
        {"PA_DisposePicture", S::DisposePicture, [] { PA_DisposePicture(Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture"; }},
        {"PA_DuplicatePicture", S::DuplicatePicture, [] { PA_DuplicatePicture(Ptr(), Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture"; }},
        {"PA_GetPictureData", S::GetPictureData, [] { PA_GetPictureData(Ptr(), Num(3), Ptr()); },
         [](const HostCallBlock& in) {
             // The first and third arguments are both the scratch address. The row checks the
             // field of the first and the number between them, and leaves the third out.
             EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture";
             EXPECT_EQ(+in.param1, 3) << "param1";
         }},
        {"PA_CreateNativePictureForScreen", S::CreateNativePictureForScreen,
         [] { PA_CreateNativePictureForScreen(Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture"; }},
        {"PA_CreateNativePictureForPrinting", S::CreateNativePictureForPrinting,
         [] { PA_CreateNativePictureForPrinting(Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture"; }},
        {"PA_SetMessagesStatus", S::SetMessagesStatus, [] { PA_SetMessagesStatus(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_GetOstrafolder", S::GetOstrafolder, [] { PA_GetOstrafolder(Num(3), Num(5)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 5) << "param2"; }},
        {"PA_FindPackage", S::FindPackage, [] { PA_FindPackage(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_PackageInfo", S::PackageInfo, [] { PA_PackageInfo(Num(3), Ptr(), Ptr(), Ptr(), Ptr(), Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_ShowHideToolBar", S::ShowHideToolBar, [] { PA_ShowHideToolBar(Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 1) << "param1"; }},
        {"PA_SetTipsEnabled", S::SetTipsEnabled, [] { PA_SetTipsEnabled(Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 1) << "param1"; }},
        {"PA_CheckFreeStack", S::CheckFreeStack, [] { PA_CheckFreeStack(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_GetTrueTableNumber", S::GetTrueTableNumber, [] { PA_GetTrueTableNumber(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_GetTrueFieldNumber", S::GetTrueFieldNumber, [] { PA_GetTrueFieldNumber(Num(3), Num(5), Ptr(), Ptr()); },
         [](const HostCallBlock& in) {
             // The 3 and the 5 differ, so a table and a field swapped on the way fail both lines.
             // The two pointers after them are not checked; they give the wrapper somewhere to
             // write its results.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_GetVirtualTableNumber", S::GetVirtualTableNumber, [] { PA_GetVirtualTableNumber(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_GetVirtualFieldNumber", S::GetVirtualFieldNumber,
         [] { PA_GetVirtualFieldNumber(Num(3), Num(5), Ptr(), Ptr()); },
         [](const HostCallBlock& in) {
             // The same fields as for PA_GetTrueFieldNumber, under a selector of its own. If the
             // wrapper sent the other one's selector, the loop would find no call to check and
             // report that.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_CreateRecord", S::CreateRecord, [] { PA_CreateRecord(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_SaveRecord", S::SaveRecord, [] { PA_SaveRecord(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_NextRecord", S::NextRecord, [] { PA_NextRecord(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_PreviousRecord", S::PreviousRecord, [] { PA_PreviousRecord(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_GotoSelectedRecord", S::GotoSelectedRecord, [] { PA_GotoSelectedRecord(Num(3), Num(5)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_FirstRecord", S::FirstRecord, [] { PA_FirstRecord(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_SelectedRecordNumber", S::SelectedRecordNumber, [] { PA_SelectedRecordNumber(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_RecordsInSelection", S::RecordsInSelection, [] { PA_RecordsInSelection(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_DeleteSelection", S::DeleteSelection, [] { PA_DeleteSelection(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_BeforeSelection", S::BeforeSelection, [] { PA_BeforeSelection(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_EndSelection", S::EndSelection, [] { PA_EndSelection(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_GotoRecord", S::GotoRecord, [] { PA_GotoRecord(Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The second number belongs in the record field and not in a param slot.
             // PA_GotoSelectedRecord above takes two numbers as well, but its row looks at the
             // table alone.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.record, 5) << "record";
         }},
        {"PA_RecordNumber", S::RecordNumber, [] { PA_RecordNumber(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_Locked", S::Locked, [] { PA_Locked(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_ReadWrite", S::ReadOnly, [] { PA_ReadWrite(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_ReadOnly", S::ReadOnly, [] { PA_ReadOnly(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_LoadRecord", S::LoadRecord, [] { PA_LoadRecord(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_RelateOne", S::RelateOne, [] { PA_RelateOne(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_RelateMany", S::RelateMany, [] { PA_RelateMany(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_RelateOneSelection", S::RelateOneSelection, [] { PA_RelateOneSelection(Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // This wrapper takes a field along with the table, whereas PA_RelateOne takes a
             // single number, which lands in table.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_RelateManySelection", S::RelateManySelection, [] { PA_RelateManySelection(Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The block looks the same as for PA_RelateOneSelection, so the selector of the row
             // is what tells the two wrappers apart.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_GetTableAndFieldNumbers", S::GetTableAndFieldNumbers,
         [] { PA_GetTableAndFieldNumbers(Text(u"name"), Ptr(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_GetTableName", S::GetTableName, [] { PA_GetTableName(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_IsTableVisible", S::GetTableName, [] { PA_IsTableVisible(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_GetFieldName", S::GetFieldName, [] { PA_GetFieldName(Num(3), Num(5), Text(u"name")); },
         [](const HostCallBlock& in) {
             // The third argument is a writable text of four units and a closing zero. What it
             // holds after the call is not looked at, just the numbers sent.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_GetFieldProperties", S::GetFieldName,
         [] { PA_GetFieldProperties(Num(3), Num(5), Ptr(), Ptr(), Ptr(), Ptr()); },
         [](const HostCallBlock& in) {
             // Sends GetFieldName like the row above and must fill the same two fields, so a
             // change to how that selector is sent has to suit both wrappers. The four pointers
             // share the scratch buffer.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_GetFieldRelation", S::GetFieldList, [] { PA_GetFieldRelation(Num(3), Num(5), Ptr(), Ptr()); },
         [](const HostCallBlock& in) {
             // The relation is asked for through GetFieldList, the selector that PA_GetFieldList
             // in the next row uses too.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_GetFieldList", S::GetFieldList, [] { PA_GetFieldList(Num(3), Num(5), Text(u"list")); },
         [](const HostCallBlock& in) {
             // Expects the same two fields as PA_GetFieldRelation. The loop clears the calls
             // between the rows, so the block looked at here is this wrapper's own and not the one
             // left by the row before.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_TableAndFieldPopup", S::TableAndFieldPopup, [] { PA_TableAndFieldPopup(Num(3), Num(5), Ptr(), Ptr()); },
         [](const HostCallBlock& in) {
             // The two numbers go into param1 and param2 here and not into table and field, where
             // the rows just above have theirs.
             EXPECT_EQ(+in.param1, 3) << "param1";
             EXPECT_EQ(+in.param2, 5) << "param2";
         }},
        {"PA_FieldPopup", S::FieldPopup, [] { PA_FieldPopup(Num(3), Num(5), Num(7), Ptr()); },
         [](const HostCallBlock& in) {
             // The first two numbers sit as in PA_TableAndFieldPopup, and the third is the table.
             // The 7 sets it apart from both, so a wrapper that put the first number into table
             // would show a 3 there.
             EXPECT_EQ(+in.param1, 3) << "param1";
             EXPECT_EQ(+in.param2, 5) << "param2";
             EXPECT_EQ(+in.table, 7) << "table";
         }},
        {"PA_RedrawArea", S::RedrawArea, [] { PA_RedrawArea(Zero(), Num(1), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DragAndDrop", S::DragAndDrop, [] { PA_DragAndDrop(Num(3), Num(5), Num(1), Zero()); },
         [](const HostCallBlock& in) {
             // The numbers begin at param3 and not at param1. The flag and the last argument are
             // left out of the check.
             EXPECT_EQ(+in.param3, 3) << "param3";
             EXPECT_EQ(+in.param4, 5) << "param4";
         }},
        {"PA_GetDragAndDropPasteboard", S::GetDragAndDropPasteboard, [] { PA_GetDragAndDropPasteboard(Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.pointer1), Address(gDummy)) << "pointer1"; }},
        {"PA_IsPasteboardDataAvailable", S::IsPasteboardDataAvailable,
         [] { PA_IsPasteboardDataAvailable(Ptr(), Text(u"kind")); },
         [](const HostCallBlock& in) {
             // The address is compared as a pointer and the kind by its characters, so the second
             // line holds whether the wrapper passes the text on or copies it.
             EXPECT_EQ(Address(in.pointer1), Address(gDummy)) << "pointer1";
             EXPECT_EQ(std::u16string(in.text1), u"kind") << "text1";
         }},
        {"PA_SetPasteboardData", S::SetPasteboardData,
         [] { PA_SetPasteboardData(Ptr(), Text(u"kind"), Ptr(), Num(3)); },
         [](const HostCallBlock& in) {
             // The data goes into handle and its size into param2. The kind text is not compared
             // here, unlike in the row above.
             EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_SetPictureField", S::SetField, [] { PA_SetPictureField(Zero(), Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture"; }},
        {"PA_SetRealField", S::SetField, [] { PA_SetRealField(Zero(), Zero(), Num(2.5)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.real, 2.5) << "real"; }},
        {"PA_SetLongintField", S::SetField, [] { PA_SetLongintField(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.longint, 3) << "longint"; }},
        {"PA_SetTimeField", S::SetField, [] { PA_SetTimeField(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.longint, 3) << "longint"; }},
        {"PA_SetIntegerField", S::SetField, [] { PA_SetIntegerField(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.integer, 3) << "integer"; }},
        {"PA_SetBooleanField", S::SetField, [] { PA_SetBooleanField(Zero(), Zero(), Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.integer, 1) << "integer"; }},
        {"PA_SetObjectField", S::SetField, [] { PA_SetObjectField(Zero(), Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.pointer1), Address(gDummy)) << "pointer1"; }},
        {"PA_FormatString", S::Format, [] { PA_FormatString(Text(u"value"), Text(u"format"), Text(u"result")); },
         [](const HostCallBlock& in) {
             // For a string the value is in text2 and the format in text1. In the two rows below
             // the value has a numeric field and the format is in text2, so text2 changes its role
             // from wrapper to wrapper; code shared by the senders of Format has to keep that
             // difference.
             EXPECT_EQ(std::u16string(in.text2), u"value") << "text2";
             EXPECT_EQ(std::u16string(in.text1), u"format") << "text1";
         }},
        {"PA_FormatReal", S::Format, [] { PA_FormatReal(Num(2.5), Text(u"format"), Text(u"result")); },
         [](const HostCallBlock& in) {
             // The value has a field of its own here, so the format takes text2, where
             // PA_FormatString has its value. The 2.5 would arrive as 2 if it went through an
             // integer.
             EXPECT_EQ(+in.real, 2.5) << "real";
             EXPECT_EQ(std::u16string(in.text2), u"format") << "text2";
         }},
        {"PA_FormatLongint", S::Format, [] { PA_FormatLongint(Num(3), Text(u"format"), Text(u"result")); },
         [](const HostCallBlock& in) {
             // Laid out like PA_FormatReal, with the value in longint in place of real.
             EXPECT_EQ(+in.longint, 3) << "longint";
             EXPECT_EQ(std::u16string(in.text2), u"format") << "text2";
         }},
        {"PA_FormatDate", S::Format, [] { PA_FormatDate(Num(3), Num(5), Num(7), Num(9), Text(u"result")); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 9) << "param2"; }},
        {"PA_FormatTime", S::Format, [] { PA_FormatTime(Num(3), Num(5), Text(u"result")); },
         [](const HostCallBlock& in) {
             // The second number belongs in param2, where the PA_FormatDate row expects its
             // fourth, the 9. Neither of the two takes a format text; the text they do take is for
             // the result.
             EXPECT_EQ(+in.longint, 3) << "longint";
             EXPECT_EQ(+in.param2, 5) << "param2";
         }},
        {"PA_EvalReal", S::Evaluate, [] { PA_EvalReal(Text(u"text")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text2), u"text") << "text2"; }},
        {"PA_EvalLongint", S::Evaluate, [] { PA_EvalLongint(Text(u"text")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text2), u"text") << "text2"; }},
        {"PA_EvalDate", S::Evaluate, [] { PA_EvalDate(Text(u"text"), Ptr(), Ptr(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text2), u"text") << "text2"; }},
        {"PA_EvalTime", S::Evaluate, [] { PA_EvalTime(Text(u"text")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text2), u"text") << "text2"; }},
        {"PA_CompareMacStrings", S::CompareMacStrings,
         [] { PA_CompareMacStrings(Ptr(), Num(3), Ptr(), Num(5), Num(1)); },
         [](const HostCallBlock& in) {
             // These two slots hold addresses here, hence Address in place of the unary plus of
             // the number checks. An address cut short on its way into the slot would fail the
             // comparison.
             EXPECT_EQ(Address(in.param1), Address(gDummy)) << "param1";
             EXPECT_EQ(Address(in.param2), Address(gDummy)) << "param2";
             // The number after the second pointer is expected in param4. The 3 after the first
             // pointer and the closing 1 are not compared.
             EXPECT_EQ(+in.param4, 5) << "param4";
         }},
        {"PA_ConvertCharsetToCharset", S::ConvertCharsetToCharset,
         [] { PA_ConvertCharsetToCharset(Ptr(), Num(3), Num(5), Ptr(), Num(7), Num(9)); },
         [](const HostCallBlock& in) {
             // Each pointer comes with the two numbers after it: the first three arguments go into
             // pointer1, param1 and param2, the last three into pointer2, param3 and param4. Four
             // different numbers make a swap among them visible.
             EXPECT_EQ(Address(in.pointer1), Address(gDummy)) << "pointer1";
             EXPECT_EQ(+in.param1, 3) << "param1";
             EXPECT_EQ(+in.param2, 5) << "param2";
             // The second pointer has the same address as the first, so it is the 7 and the 9
             // below that show the second group of arguments to be in its place.
             EXPECT_EQ(Address(in.pointer2), Address(gDummy)) << "pointer2";
             EXPECT_EQ(+in.param3, 7) << "param3";
             EXPECT_EQ(+in.param4, 9) << "param4";
         }},
        {"PA_CopyNamedSelection", S::CopyNamedSelection, [] { PA_CopyNamedSelection(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) {
             // The call takes the table first and the name second. The checks go by field, so the
             // order of the lines here does not have to follow the arguments.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.table, 3) << "table";
         }},
        {"PA_CutNamedSelection", S::CopyNamedSelection, [] { PA_CutNamedSelection(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) {
             // The cut goes through CopyNamedSelection as well, and its name and table must sit
             // where the copy has them.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.table, 3) << "table";
         }},
        {"PA_UseNamedSelection", S::UseNamedSelection, [] { PA_UseNamedSelection(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_ClearNamedSelection", S::ClearNamedSelection, [] { PA_ClearNamedSelection(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_CreateEmptySet", S::CreateEmptySet, [] { PA_CreateEmptySet(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) {
             // The name of a set uses text1, like the name of a selection. Wrappers that take a
             // name alone, such as PA_UseSet and PA_DeleteSet, are checked for that one field.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.table, 3) << "table";
         }},
        {"PA_CreateSet", S::CreateSet, [] { PA_CreateSet(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) {
             // As far as these two fields go, the selector is all that differs from
             // PA_CreateEmptySet. A wrapper that sent CreateEmptySet here would be reported as not
             // having sent CreateSet.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.table, 3) << "table";
         }},
        {"PA_UseSet", S::UseSet, [] { PA_UseSet(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_DeleteSet", S::DeleteSet, [] { PA_DeleteSet(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_AddToSet", S::AddToSet, [] { PA_AddToSet(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) {
             // Name and table sit as in the two rows that create a set, so the three wrappers
             // agree on this part of the block.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.table, 3) << "table";
         }},
        {"PA_CreateMethod", S::CreateMethod, [] { PA_CreateMethod(Text(u"name"), Num(3), Ptr(), Text(u"folder")); },
         [](const HostCallBlock& in) {
             // The first argument belongs in text1 and the last in text2, and two different words
             // make a swap show. The number and the pointer between them are not checked.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(std::u16string(in.text2), u"folder") << "text2";
         }},
        {"PA_ModifyMethod", S::ModifyMethod, [] { PA_ModifyMethod(Text(u"name"), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_GetMethodID", S::GetMethodID, [] { PA_GetMethodID(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_GetCommandID", S::GetCommandID, [] { PA_GetCommandID(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_GetCommandName", S::GetCommandName, [] { PA_GetCommandName(Num(3), Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.integer, 3) << "integer"; }},
        {"PA_LocaliseStringByID", S::LocaliseString, [] { PA_LocaliseStringByID(Num(3), Num(5), Num(1)); },
         [](const HostCallBlock& in) {
             // The numbers go into param3 and param4. PA_LocaliseString in the next row sends the
             // same selector but gives its key as a text in text1, so the one selector arrives
             // with two kinds of block.
             EXPECT_EQ(+in.param3, 3) << "param3";
             EXPECT_EQ(+in.param4, 5) << "param4";
         }},
        {"PA_LocaliseString", S::LocaliseString, [] { PA_LocaliseString(Text(u"key"), Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"key") << "text1"; }},
        {"PA_GetProcessInfo", S::GetProcessInfo, [] { PA_GetProcessInfo(Num(3), Text(u"name"), Ptr(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_FreezeProcess", S::FreezeProcess, [] { PA_FreezeProcess(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_UnfreezeProcess", S::UnfreezeProcess, [] { PA_UnfreezeProcess(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_PutProcessToSleep", S::PutProcessToSleep, [] { PA_PutProcessToSleep(Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The process number is in param1, where PA_FreezeProcess and PA_UnfreezeProcess have
             // theirs too, and the second number follows in param2. With 3 and 5 a swap would show
             // in both lines.
             EXPECT_EQ(+in.param1, 3) << "param1";
             EXPECT_EQ(+in.param2, 5) << "param2";
         }},
        {"PA_WaitNextEvent", S::WaitNextEvent, [] { PA_WaitNextEvent(Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_UpdateProcessVariable", S::UpdateProcessVariable, [] { PA_UpdateProcessVariable(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_BringProcessToFront", S::BringProcessToFront, [] { PA_BringProcessToFront(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_PostMacEvent", S::PostMacEvent, [] { PA_PostMacEvent(Num(3), Ptr()); },
         [](const HostCallBlock& in) {
             // The number goes into param1 and the pointer into handle, the field in which the
             // PA_WaitNextEvent row expects its pointer as well.
             EXPECT_EQ(+in.param1, 3) << "param1";
             EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle";
         }},
        {"PA_SendDocumentToServer", S::SendDocumentToServer,
         [] { PA_SendDocumentToServer(Text(u"name"), Ptr(), Num(3), Num(5), Num(7)); },
         [](const HostCallBlock& in) {
             // Five arguments and five fields, so each argument of this wrapper is accounted for.
             // The text and the pointer come first and take no param slot.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle";
             // The numbers start at param2 and not at param1: 3, 5 and 7 go into param2, param3
             // and param4. Were they to start one slot earlier, all three lines would fail.
             EXPECT_EQ(+in.param2, 3) << "param2";
             EXPECT_EQ(+in.param3, 5) << "param3";
             EXPECT_EQ(+in.param4, 7) << "param4";
         }},
        {"PA_DocumentExistOnServer", S::DocumentExistOnServer,
         [] { PA_DocumentExistOnServer(Text(u"name"), Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The numbers go into param3 and param4, which PA_SendDocumentToServer uses for its
             // last two, the 5 and the 7. Its first number, in param2, has no counterpart here.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.param3, 3) << "param3";
             EXPECT_EQ(+in.param4, 5) << "param4";
         }},
        {"PA_SendDataToServer", S::SendDataToServer, [] { PA_SendDataToServer(Num(3), Num(5), Num(7), Ptr(), Num(9)); },
         [](const HostCallBlock& in) {
             // The slots do not follow the order of the arguments: 3, 5, 7 and 9 go into param1,
             // param4, param3 and param2. Filling them in sequence would put the 5 into param2 and
             // the 9 into param4, and both lines would fail.
             EXPECT_EQ(+in.param1, 3) << "param1";
             EXPECT_EQ(+in.param4, 5) << "param4";
             EXPECT_EQ(+in.param3, 7) << "param3";
             EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle";
             // The last number follows the pointer in the call, as the length follows the data in
             // PA_CreatePicture, but here it takes param2 and not param1.
             EXPECT_EQ(+in.param2, 9) << "param2";
         }},
        {"PA_CreateResourceFromHandle", S::CreateResourceFromHandle,
         [] { PA_CreateResourceFromHandle(Zero(), Zero(), Num(3), Text(u"name"), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_RemoveResourceByName", S::RemoveResource, [] { PA_RemoveResourceByName(Zero(), Zero(), Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_WriteResourceHandle", S::SetResource, [] { PA_WriteResourceHandle(Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_LockResourceHandle", S::LockResourceHandle, [] { PA_LockResourceHandle(Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_UnlockResourceHandle", S::LockResourceHandle, [] { PA_UnlockResourceHandle(Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_ReleaseResourceHandle", S::ReleaseResource, [] { PA_ReleaseResourceHandle(Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_GetIndexedResourceKind", S::GetIndexedResourceKind, [] { PA_GetIndexedResourceKind(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param3, 3) << "param3"; }},
        {"PA_SetResourceName", S::SetResourceName, [] { PA_SetResourceName(Zero(), Zero(), Zero(), Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_DetachResource", S::DetachResource, [] { PA_DetachResource(Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_GetUsersArray", S::GetUsersArray, [] { PA_GetUsersArray(Ptr(), Ptr(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle"; }},
        {"PA_CreateTip", S::CreateTip, [] { PA_CreateTip(Ptr(), Num(3), Num(5), Num(7), Zero()); },
         [](const HostCallBlock& in) {
             // The three numbers start at param2 and keep the order of the arguments. The pointer
             // before them and the Zero after them are not compared.
             EXPECT_EQ(+in.param2, 3) << "param2";
             EXPECT_EQ(+in.param3, 5) << "param3";
             EXPECT_EQ(+in.param4, 7) << "param4";
         }},
        {"PA_GotoArea", S::GotoArea, [] { PA_GotoArea(Text(u"name")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"name") << "text1"; }},
        {"PA_SetWebTCPport", S::SetWebTCPport, [] { PA_SetWebTCPport(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_SetWebTimeOut", S::WebTimeOut, [] { PA_SetWebTimeOut(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_FormulaEditor", S::FormulaEditor, [] { PA_FormulaEditor(Num(3), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_MethodEditor", S::MethodEditor, [] { PA_MethodEditor(Text(u"name"), Num(3)); },
         [](const HostCallBlock& in) {
             // The number sits in param2, while PA_Confirm below, which also takes a text and a
             // number, has its number in param1.
             EXPECT_EQ(std::u16string(in.text1), u"name") << "text1";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_Alert", S::Alert, [] { PA_Alert(Text(u"text"), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param1, 3) << "param1"; }},
        {"PA_Confirm", S::Confirm, [] { PA_Confirm(Text(u"text"), Num(3)); },
         [](const HostCallBlock& in) {
             // PA_Alert above takes the same two arguments, but its row compares the number alone;
             // here the text is compared as well.
             EXPECT_EQ(std::u16string(in.text1), u"text") << "text1";
             EXPECT_EQ(+in.param1, 3) << "param1";
         }},
        {"PA_QueryDialog", S::Query, [] { PA_QueryDialog(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_OrderByDialog", S::OrderBy, [] { PA_OrderByDialog(Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_DialOstraSetEnable", S::DialOstraSetEnable, [] { PA_DialOstraSetEnable(Zero(), Zero(), Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.flag1, 1) << "flag1"; }},
        {"PA_DialOstraSetLong", S::DialOstraSetLong, [] { PA_DialOstraSetLong(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.longint, 3) << "longint"; }},
        {"PA_DialOstraSetReal", S::DialOstraSetReal, [] { PA_DialOstraSetReal(Zero(), Zero(), Num(2.5)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.real, 2.5) << "real"; }},
        {"PA_DialOstraSetString", S::DialOstraSetString, [] { PA_DialOstraSetString(Zero(), Zero(), Text(u"text")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"text") << "text1"; }},
        {"PA_DialOstraSetPicture", S::DialOstraSetPicture, [] { PA_DialOstraSetPicture(Zero(), Zero(), Ptr()); },
         [](const HostCallBlock& in) { EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture"; }},
        {"PA_DialOstraRestoreVariables", S::DialOstraRestoreVariables,
         [] { PA_DialOstraRestoreVariables(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraGetArrayReal", S::DialOstraGetArrayReal, [] { PA_DialOstraGetArrayReal(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraGetArrayString", S::DialOstraGetArrayString,
         [] { PA_DialOstraGetArrayString(Zero(), Zero(), Text(u"text"), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraGetArrayLong", S::DialOstraGetArrayLong, [] { PA_DialOstraGetArrayLong(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraSetAreaHandler", S::DialOstraSetAreaHandler,
         [] { PA_DialOstraSetAreaHandler(Zero(), Zero(), Num(3), Ptr()); },
         [](const HostCallBlock& in) {
             // The number goes into longint and not into a param slot, and the pointer into
             // handle. The two Zero arguments in front are not checked, as in many of the dialog
             // rows.
             EXPECT_EQ(+in.longint, 3) << "longint";
             EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle";
         }},
        {"PA_DialOstraSetArrayTextFromResource", S::DialOstraSetArrayTextFromResource,
         [] { PA_DialOstraSetArrayTextFromResource(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param3, 3) << "param3"; }},
        {"PA_DialOstraSetArrayTextFromFieldList", S::DialOstraSetArrayTextFromFieldList,
         [] { PA_DialOstraSetArrayTextFromFieldList(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.table, 3) << "table"; }},
        {"PA_DialOstraSetArrayString", S::DialOstraSetArrayString,
         [] { PA_DialOstraSetArrayString(Zero(), Zero(), Text(u"text"), Num(3)); },
         [](const HostCallBlock& in) {
             // The number after the text is in param2, the slot in which
             // PA_DialOstraGetArrayString expects its number too, so reading and writing agree on
             // it.
             EXPECT_EQ(std::u16string(in.text1), u"text") << "text1";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_DialOstraShowHideVariable", S::DialOstraShowHideVariable,
         [] { PA_DialOstraShowHideVariable(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraGotoPage", S::DialOstraGotoPage, [] { PA_DialOstraGotoPage(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraNewTableFieldHList", S::DialOstraNewTableFieldHList,
         [] { PA_DialOstraNewTableFieldHList(Zero(), Zero(), Num(3), Num(5), Num(1), Num(1), Num(1)); },
         [](const HostCallBlock& in) {
             // The last three arguments are flags of 1, and two flag fields are compared; a flag
             // that was not passed on would leave its field at 0 and fail the line.
             EXPECT_EQ(+in.flag1, 1) << "flag1";
             EXPECT_EQ(+in.flag2, 1) << "flag2";
             // Here 3 and 5 go into table and field, although they come before the flags in the
             // call.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_DialOstraSetTableFieldHListCurrent", S::DialOstraSetTableFieldHListCurrent,
         [] { PA_DialOstraSetTableFieldHListCurrent(Zero(), Zero(), Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The same two fields that PA_DialOstraNewTableFieldHList uses for its table and
             // field, with the same 3 and 5.
             EXPECT_EQ(+in.table, 3) << "table";
             EXPECT_EQ(+in.field, 5) << "field";
         }},
        {"PA_DialOstraSetArrayLong", S::DialOstraSetArrayLong,
         [] { PA_DialOstraSetArrayLong(Zero(), Zero(), Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The slots run against the order of the arguments: the 3 goes into param3 and the 5
             // after it into param2. PA_DialOstraSetArrayString keeps its last number in param2 as
             // well, which leaves param3 for the value here.
             EXPECT_EQ(+in.param3, 3) << "param3";
             EXPECT_EQ(+in.param2, 5) << "param2";
         }},
        {"PA_DialOstraDeleteArrayElements", S::DialOstraDeleteArrayElements,
         [] { PA_DialOstraDeleteArrayElements(Zero(), Zero(), Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // Here the slots follow the arguments, param2 and then param3, the reverse of
             // PA_DialOstraSetArrayLong just above. Code shared by the two would have to keep them
             // apart.
             EXPECT_EQ(+in.param2, 3) << "param2";
             EXPECT_EQ(+in.param3, 5) << "param3";
         }},
        {"PA_DialOstraSetArrayPicture", S::DialOstraSetArrayPicture,
         [] { PA_DialOstraSetArrayPicture(Zero(), Zero(), Ptr(), Num(3)); },
         [](const HostCallBlock& in) {
             // The picture has a field of its own, and the number takes param2, the slot that
             // PA_DialOstraSetArrayString and PA_DialOstraSetArrayReal use for theirs.
             EXPECT_EQ(Address(in.picture), Address(gDummy)) << "picture";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_DialOstraSetArrayPictureFromResources", S::DialOstraSetArrayPictureFromResources,
         [] { PA_DialOstraSetArrayPictureFromResources(Zero(), Zero(), Ptr(), Num(3)); },
         [](const HostCallBlock& in) {
             // The pointer belongs in handle here and not in picture as in the row above. Both
             // rows pass the same address, so the field looked at is what makes the difference.
             EXPECT_EQ(Address(in.handle), Address(gDummy)) << "handle";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_DialOstraSetEnterable", S::DialOstraSetEnterable, [] { PA_DialOstraSetEnterable(Zero(), Zero(), Num(1)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.flag1, 1) << "flag1"; }},
        {"PA_DialOstraSetMin", S::DialOstraSetMin, [] { PA_DialOstraSetMin(Zero(), Zero(), Num(2.5)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.real, 2.5) << "real"; }},
        {"PA_DialOstraSetMax", S::DialOstraSetMax, [] { PA_DialOstraSetMax(Zero(), Zero(), Num(2.5)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.real, 2.5) << "real"; }},
        {"PA_DialOstraSetUserData", S::DialOstraSetUserData, [] { PA_DialOstraSetUserData(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraSet3StatesCheckBox", S::DialOstraSet3StatesCheckBox,
         [] { PA_DialOstraSet3StatesCheckBox(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraSetArrayReal", S::DialOstraSetArrayReal,
         [] { PA_DialOstraSetArrayReal(Zero(), Zero(), Num(2.5), Num(3)); },
         [](const HostCallBlock& in) {
             // The value goes into real and the number into param2. If the two were swapped, real
             // would hold 3 and param2 would hold 2, so both lines would fail.
             EXPECT_EQ(+in.real, 2.5) << "real";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_DialOstraSetEntryFilter", S::DialOstraSetEntryFilter,
         [] { PA_DialOstraSetEntryFilter(Zero(), Zero(), Text(u"filter")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"filter") << "text1"; }},
        {"PA_DialOstraSetDisplayFormat", S::DialOstraSetDisplayFormat,
         [] { PA_DialOstraSetDisplayFormat(Zero(), Zero(), Text(u"format")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"format") << "text1"; }},
        {"PA_DialOstraSetArrayText", S::DialOstraSetArrayText,
         [] { PA_DialOstraSetArrayText(Zero(), Zero(), Ptr(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraGetArrayText", S::DialOstraGetArrayText, [] { PA_DialOstraGetArrayText(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraShowHideObject", S::DialOstraShowHideObject,
         [] { PA_DialOstraShowHideObject(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraSetTime", S::DialOstraSetTime, [] { PA_DialOstraSetTime(Zero(), Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.longint, 3) << "longint"; }},
        {"PA_DialOstraSetObjectTitle", S::DialOstraSetObjectTitle,
         [] { PA_DialOstraSetObjectTitle(Zero(), Zero(), Text(u"title")); },
         [](const HostCallBlock& in) { EXPECT_EQ(std::u16string(in.text1), u"title") << "text1"; }},
        {"PA_DialOstraAllowXResize", S::DialOstraAllowXResize, [] { PA_DialOstraAllowXResize(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraAllowYResize", S::DialOstraAllowYResize, [] { PA_DialOstraAllowYResize(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},
        {"PA_DialOstraSetWindowSize", S::DialOstraSetWindowSize,
         [] { PA_DialOstraSetWindowSize(Zero(), Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The two numbers take param2 and param3 in the order of the arguments. The leading
             // Zero is not checked.
             EXPECT_EQ(+in.param2, 3) << "param2";
             EXPECT_EQ(+in.param3, 5) << "param3";
         }},
        {"PA_DialOstraFindArrayLong", S::DialOstraFindArrayLong,
         [] { PA_DialOstraFindArrayLong(Zero(), Zero(), Num(3), Num(5)); },
         [](const HostCallBlock& in) {
             // The value to find is in longint, while PA_DialOstraSetArrayLong has its value in
             // param3; the number after it is in param2 in both.
             EXPECT_EQ(+in.longint, 3) << "longint";
             EXPECT_EQ(+in.param2, 5) << "param2";
         }},
        {"PA_DialOstraFindArrayReal", S::DialOstraFindArrayReal,
         [] { PA_DialOstraFindArrayReal(Zero(), Zero(), Num(2.5), Num(3)); },
         [](const HostCallBlock& in) {
             // Laid out like PA_DialOstraFindArrayLong, with the value in real. The 2.5 shows that
             // it was not cut to a whole number.
             EXPECT_EQ(+in.real, 2.5) << "real";
             EXPECT_EQ(+in.param2, 3) << "param2";
         }},
        {"PA_DialOstraCancelValidate", S::DialOstraCancelValidate, [] { PA_DialOstraCancelValidate(Zero(), Num(3)); },
         [](const HostCallBlock& in) { EXPECT_EQ(+in.param2, 3) << "param2"; }},

    };
    // Each row stands alone: the buffer and the list of calls are reset, the wrapper runs, the
    // wanted call is looked up and its block is checked. The order of the rows does not matter for
    // what is compared here, except through state that a wrapper or the host itself keeps.
    for (const FieldRow& row : rows) {
        // Covers the failures inside the row's check function too, since it runs within this
        // scope; many of the checks read alike, and the wrapper's name tells them apart.
        SCOPED_TRACE(row.wrapper);
        // Wrappers may write results into the buffer or read a record out of it, so what one row
        // left there must not reach the next. It is cleared before the call, as the Ptr arguments
        // made in row.call() all refer to these bytes.
        std::memset(gDummy, 0, sizeof gDummy);
        // The search below takes the first match. Where rows share a selector, as PA_ReadWrite and
        // PA_ReadOnly do and the many SetField rows, the first match in a list that was not
        // cleared would be an earlier row's block.
        host.ClearCalls();
        row.call();
        // Null means not found. The pointer leads into the host's own list and holds only until
        // another call is recorded or the list is cleared; the check functions read the block and
        // do neither.
        const vemo::testhost::HostCall* call = nullptr;
        // Keeps the first match, because a call that is already set turns the later ones away. If
        // a wrapper sent Memory, Format and Format and the row asked for Format, the second entry
        // would be the one checked.
        for (const auto& made : host.Calls())
            if (!call && made.selector == row.selector)
                call = &made;
        // Without a match there is no block to check, and going on would read through a null
        // pointer.
        if (!call) {
            // Adds a failure that is not fatal, so the test goes on to the next row; a fatal one
            // would leave the function and hide the results of the rows that follow.
            ADD_FAILURE() << S::NameOf(row.selector) << " was not sent";
            continue;
        }
        // The numbers in the block are copies, but its pointers still lead to where the wrapper
        // pointed them. Those that came from Ptr or Text are still valid here, since gDummy and
        // the strings of Text outlive the call.
        row.check(call->in);
    }
}

}  // namespace
