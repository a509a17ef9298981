/*
 * Turns requests about the structure, records, selections and pointers into host calls: a zeroed
 * HostCallBlock gets its table, field and parameters, goes to Call with a selector, and the answer
 * is read back from the same block. Three flags shared by the whole layer shape these calls. One
 * chooses the numbering that the name, count and popup calls send in param4; the other two travel
 * with record navigation. They are read when a call is made, so set them before the calls they
 * should affect.
 */
#include "plugin_api/PluginStructure.h"

#include <atomic>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;

namespace {

// Layer-wide settings, set by the plug-in and read by any thread.
std::atomic<bool> sVirtualStructureMode{false};
// Sent as flag1 by RelationsCall, while sOneToMany goes into flag2. Both are off until
// PA_UseAutomaticRelations is called.
std::atomic<bool> sManyToOne{false};
std::atomic<bool> sOneToMany{false};

// Placed in param4 to ask for virtual numbering; 0 there stands for the real structure.
constexpr int64_t kVirtualNumbering = 911;

// Read afresh for each block that needs it, so a switch of structure takes effect at the next
// call. Relaxed order is enough because the flag publishes no other data.
int64_t Mode()
{
    return sVirtualStructureMode.load(std::memory_order_relaxed) ? kVirtualNumbering : 0;
}

// The empty braces zero the block, so members a caller does not set reach the host as 0 or null.
HostCallBlock TableBlock(int16_t table)
{
    HostCallBlock block{};
    block.table = table;
    return block;
}

// For calls that need only a table number and give no answer: the block is local, so whatever the
// host writes into it is dropped.
void TableCall(int32_t selector, int16_t table)
{
    HostCallBlock block = TableBlock(table);
    Call(selector, block);
}

// A record-navigation call, with the automatic-relation flags.
void RelationsCall(int32_t selector, HostCallBlock block)
{
    // The block came by value, so the flags and the host's answers stay in this copy. A call whose
    // result is needed cannot go through this helper.
    block.flag1 = sManyToOne.load(std::memory_order_relaxed);
    block.flag2 = sOneToMany.load(std::memory_order_relaxed);
    Call(selector, block);
}

// A name out of text1: the empty text after a host error.
void NameOut(const HostCallBlock& block, PA_Unichar* name)
{
    if (!name)
        return;
    if (block.error != 0)
        name[0] = 0;
    else
        pa_detail::TextOut(block.text1, name);
}

// The pair to translate goes in through table and field and is read back from the same two
// members, so if the host changes neither, t and f receive the input numbers.
void NumbersCall(int32_t selector, int16_t table, int16_t field, int16_t* t, int16_t* f)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    Call(selector, block);
    if (t)
        *t = block.table;
    if (f)
        *f = block.field;
}

// Maps a field's type number to the value kinds of variables, so both are described on one scale.
// Types 0 and 2 become 33 (text), 25 joins 9 as longint and 35 joins 1 as real. A number not
// listed, such as the -1 preset by the caller, becomes 5 (undefined).
int32_t FieldTypeToKind(int16_t type)
{
    switch (type) {
        case 0: return 33;
        case 1: return 1;
        case 2: return 33;
        case 3: return 10;
        case 4: return 4;
        case 6: return 6;
        case 8: return 8;
        case 9: return 9;
        case 11: return 11;
        case 25: return 9;
        case 30: return 30;
        case 35: return 1;
        case 38: return 38;
        default: return 5;
    }
}

}  // namespace

// Gives code outside the unnamed namespace the same param4 value without access to the flag
// itself.
int64_t pa_detail::StructureMode()
{
    return Mode();
}

// Folds 0, 2 and 24 into 33 (text) and 18 and 21 into 34 (text array). Other values pass through
// unchanged, negative ones included.
int32_t UnifyVarKind(int32_t kind)
{
    switch (kind) {
        case 0:
        case 2:
        case 24: return 33;
        case 18:
        case 21: return 34;
        default: return kind;
    }
}

void PA_UseVirtualStructure()
{
    sVirtualStructureMode = true;
}

void PA_UseRealStructure()
{
    sVirtualStructureMode = false;
}

bool PA_VirtualStructureDefined()
{
    HostCallBlock block{};
    Call(pa_selector::VirtualStructureDefined, block);
    // Only the low byte of param1 is the answer, so the rest is masked off: 0x0100 counts as
    // false, 0x0001 as true.
    return (block.param1 & 0xFF) != 0;
}

// The number goes in and comes out through block.table. Mode() is not sent, so the current
// numbering setting plays no part in the request.
int16_t PA_GetTrueTableNumber(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    Call(pa_selector::GetTrueTableNumber, block);
    return block.table;
}

void PA_GetTrueFieldNumber(int16_t table, int16_t field, int16_t* t, int16_t* f)
{
    NumbersCall(pa_selector::GetTrueFieldNumber, table, field, t, f);
}

int16_t PA_GetVirtualTableNumber(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    Call(pa_selector::GetVirtualTableNumber, block);
    return block.table;
}

void PA_GetVirtualFieldNumber(int16_t table, int16_t field, int16_t* t, int16_t* f)
{
    NumbersCall(pa_selector::GetVirtualFieldNumber, table, field, t, f);
}

// Only stores the choice; the host hears of it with the next create, next, previous, first or
// go-to-selected call. A non-zero char counts as on.
void PA_UseAutomaticRelations(char manyToOne, char oneToMany)
{
    sManyToOne = manyToOne != 0;
    sOneToMany = oneToMany != 0;
}

void PA_CreateRecord(int16_t table)
{
    RelationsCall(pa_selector::CreateRecord, TableBlock(table));
}

// Goes through TableCall, so unlike PA_CreateRecord it sends both relation flags as 0.
void PA_SaveRecord(int16_t table)
{
    TableCall(pa_selector::SaveRecord, table);
}

void PA_NextRecord(int16_t table)
{
    RelationsCall(pa_selector::NextRecord, TableBlock(table));
}

void PA_PreviousRecord(int16_t table)
{
    RelationsCall(pa_selector::PreviousRecord, TableBlock(table));
}

void PA_GotoSelectedRecord(int16_t table, int32_t n)
{
    HostCallBlock block = TableBlock(table);
    // Callers count from 1 but the block takes a position from 0: n = 1 sends 0.
    block.record = n - 1;
    RelationsCall(pa_selector::GotoSelectedRecord, block);
}

void PA_FirstRecord(int16_t table)
{
    RelationsCall(pa_selector::FirstRecord, TableBlock(table));
}

int32_t PA_SelectedRecordNumber(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.record = 0;
    Call(pa_selector::SelectedRecordNumber, block);
    return int32_t(block.param1);
}

int32_t PA_RecordsInSelection(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 0;
    Call(pa_selector::RecordsInSelection, block);
    return int32_t(block.param1);
}

void PA_DeleteSelection(int16_t table)
{
    TableCall(pa_selector::DeleteSelection, table);
}

bool PA_BeforeSelection(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 0;
    Call(pa_selector::BeforeSelection, block);
    return (block.param1 & 0xFF) != 0;
}

bool PA_EndSelection(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 0;
    Call(pa_selector::EndSelection, block);
    return (block.param1 & 0xFF) != 0;
}

// Sends the record number as given, without the shift by one and the relation flags of
// PA_GotoSelectedRecord.
void PA_GotoRecord(int16_t table, int32_t record)
{
    HostCallBlock block = TableBlock(table);
    block.record = record;
    Call(pa_selector::GotoRecord, block);
}

// Here the answer comes back in record, whereas PA_SelectedRecordNumber finds its answer in
// param1.
int32_t PA_RecordNumber(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.record = 0;
    Call(pa_selector::RecordNumber, block);
    return block.record;
}

bool PA_Locked(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    Call(pa_selector::Locked, block);
    return (block.param1 & 0xFF) != 0;
}

// Shares the ReadOnly selector with PA_ReadOnly; param1 tells them apart, 0 here and 1 there.
void PA_ReadWrite(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 0;
    Call(pa_selector::ReadOnly, block);
}

void PA_ReadOnly(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 1;
    Call(pa_selector::ReadOnly, block);
}

void PA_LoadRecord(int16_t table)
{
    TableCall(pa_selector::LoadRecord, table);
}

void PA_RelateOne(int16_t table)
{
    TableCall(pa_selector::RelateOne, table);
}

void PA_RelateMany(int16_t table)
{
    TableCall(pa_selector::RelateMany, table);
}

void PA_RelateOneSelection(int16_t table, int16_t field)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    Call(pa_selector::RelateOneSelection, block);
}

void PA_RelateManySelection(int16_t table, int16_t field)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    Call(pa_selector::RelateManySelection, block);
}

// The record is copied into the block, so changes the host makes to it do not come back to xml. A
// null xml still makes the call, with length 0 and null text.
void PA_CreateElementsFromXMLDefinition(PA_Unistring* xml)
{
    HostCallBlock block{};
    if (xml)
        block.unistring = *xml;
    Call(pa_selector::CreateElementsFromXMLDefinition, block);
}

int16_t PA_CountTables()
{
    HostCallBlock block{};
    block.param4 = Mode();
    Call(pa_selector::CountTables, block);
    return int16_t(block.param1);
}

// Both numbers start at 0, so t and f receive 0 for whatever the host does not fill in.
void PA_GetTableAndFieldNumbers(const PA_Unichar* name, int16_t* t, int16_t* f)
{
    HostCallBlock block{};
    pa_detail::TextIn(block.text1, name);
    block.table = 0;
    block.field = 0;
    block.param4 = Mode();
    Call(pa_selector::GetTableAndFieldNumbers, block);
    if (t)
        *t = block.table;
    if (f)
        *f = block.field;
}

void PA_GetTableName(int16_t table, PA_Unichar* name)
{
    HostCallBlock block = TableBlock(table);
    block.param4 = Mode();
    Call(pa_selector::GetTableName, block);
    NameOut(block, name);
}

// Uses the GetTableName selector for its param1 answer and ignores the name. Mode() is needed here
// too, so that table is read in the numbering in use.
bool PA_IsTableVisible(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 0;
    block.handle = nullptr;
    block.param4 = Mode();
    Call(pa_selector::GetTableName, block);
    return (block.param1 & 0xFF) != 0;
}

int16_t PA_CountFields(int16_t table)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = 0;
    block.handle = nullptr;
    block.param4 = Mode();
    // Virtual numbering changes the selector here as well as param4.
    Call(sVirtualStructureMode ? pa_selector::CountVirtualFields : pa_selector::CountFields, block);
    return int16_t(block.param1);
}

void PA_GetFieldName(int16_t table, int16_t field, PA_Unichar* name)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    block.param4 = Mode();
    Call(pa_selector::GetFieldName, block);
    NameOut(block, name);
}

// One GetFieldName call answers all four properties. param4 has two roles: it takes the numbering
// in and is read as the attributes afterwards.
void PA_GetFieldProperties(int16_t table, int16_t field, int32_t* type, int16_t* length, char* indexed,
                           int32_t* attributes)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    // Marks a type the host did not fill in; 0 could not do so, being a type that FieldTypeToKind
    // maps.
    block.param1 = -1;
    block.param2 = 0;
    block.param3 = 0;
    block.handle = nullptr;
    block.param4 = Mode();
    Call(pa_selector::GetFieldName, block);
    if (type)
        *type = int16_t(block.param1);
    if (length)
        *length = int16_t(block.param2);
    if (indexed)
        *indexed = char(block.param3 & 0xFF);
    if (attributes)
        *attributes = int32_t(block.param4);
}

// Shares its selector with PA_GetFieldList: this function reads param1 and param2, the other reads
// the text. Neither sends Mode().
void PA_GetFieldRelation(int16_t table, int16_t field, int16_t* a, int16_t* b)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    block.handle = nullptr;
    block.param1 = 0;
    block.param2 = 0;
    Call(pa_selector::GetFieldList, block);
    if (a)
        *a = int16_t(block.param1);
    if (b)
        *b = int16_t(block.param2);
}

void PA_GetFieldList(int16_t table, int16_t field, PA_Unichar* list)
{
    HostCallBlock block = TableBlock(table);
    block.field = field;
    block.handle = nullptr;
    Call(pa_selector::GetFieldList, block);
    NameOut(block, list);
}

void PA_TableAndFieldPopup(int32_t p1, int32_t p2, int16_t* t, int16_t* f)
{
    HostCallBlock block{};
    block.param1 = p1;
    block.param2 = p2;
    block.table = 0;
    block.field = 0;
    block.param4 = Mode();
    Call(pa_selector::TableAndFieldPopup, block);
    if (t)
        *t = block.table;
    if (f)
        *f = block.field;
}

// The table is fixed by the caller, so only the field is read back, unlike in
// PA_TableAndFieldPopup.
void PA_FieldPopup(int32_t p1, int32_t p2, int16_t table, int16_t* f)
{
    HostCallBlock block = TableBlock(table);
    block.param1 = p1;
    block.param2 = p2;
    block.param4 = Mode();
    Call(pa_selector::FieldPopup, block);
    if (f)
        *f = block.field;
}

// The kind byte is tested first, because field separates a table from a field only when the
// pointer is not to a variable. After that, field 0 gives 1 and field 3 gives 2.
int32_t PA_GetPointerKind(PA_Pointer p)
{
    if (!p)
        return -1;
    if (p->kind == 1)
        return 0;
    return p->field == 0 ? 1 : 2;
}

// Field pointers are answered from the field's structure, other pointers by the host's own pointer
// call. A null p reports kind 5 and leaves a and b alone; a field pointer leaves b alone.
void PA_GetPointerValueProperties(PA_Pointer p, int32_t* kind, int32_t* a, int32_t* b)
{
    pa_detail::SetLastError(0);
    if (kind)
        *kind = 5;
    if (!p)
        return;
    HostCallBlock block{};
    if (p->kind != 1 && p->field != 0) {
        block.table = p->table;
        block.field = p->field;
        block.param1 = -1;
        block.param2 = 0;
        block.param3 = 0;
        block.handle = nullptr;
        block.param4 = Mode();
        Call(pa_selector::GetFieldName, block);
        if (a)
            *a = int16_t(block.param2);
        if (kind)
            *kind = FieldTypeToKind(int16_t(block.param1));
        return;
    }
    // The address travels as an integer, so p must stay valid during the call.
    block.param1 = reinterpret_cast<int64_t>(p);
    Call(pa_selector::GetPointerValueProperties, block);
    if (kind)
        *kind = UnifyVarKind(int16_t(block.param1));
    if (a)
        *a = int32_t(block.param2);
    if (b)
        *b = int32_t(block.param3);
}
