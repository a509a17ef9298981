#pragma once
// The records that cross the border between a plug-in and its host: the
// parameter block of every host call, the block of one plug-in call, the
// host's unistring and the variable record. Their layouts are part of the
// contract with the host, so every size and offset is checked below.

#include <cstddef>
#include <cstdint>

typedef char16_t PA_Unichar;

// A relocatable host memory block: the address at which the host keeps the
// pointer to the block's data.
typedef char** PA_Handle;

// Opaque host references.
typedef struct PA_PictureOpaque* PA_Picture;
typedef struct PA_ObjectOpaque* PA_ObjectRef;
typedef struct PA_CollectionOpaque* PA_CollectionRef;
typedef struct PA_WindowOpaque* PA_WindowRef;
typedef struct PA_EventOpaque PA_Event;
typedef void (*PA_RunProcedure)(void* data);
typedef void (*PA_Procedure)();

#pragma pack(push, 2)

struct PA_Unistring {
    int32_t length;    // code units
    PA_Unichar* text;  // owned by the host
    int32_t reserved1;
    int32_t reserved2;
};

// A host pointer record (a pointer to a variable, a table or a field).
struct PA_PointerRecord {
    uint8_t kind;  // 1 for a variable
    uint8_t byte1;
    int16_t field;  // offset 2
    int16_t table;  // offset 4
    uint8_t rest[36];
};
typedef PA_PointerRecord* PA_Pointer;

struct PA_ArrayHeader {
    int32_t count;  // elements, element 0 not counted
    PA_Handle elements;
    int16_t current;
};

struct PA_BlobValue {
    int32_t size;
    PA_Handle handle;
};

struct PA_DateValue {
    int16_t a, b, c;
};

struct PA_FieldReference {
    int16_t field;
    int16_t table;
    int16_t zero;
};

struct PA_VariableReference {
    uint8_t bytes[36];  // bytes 2-37 of the pointer record
    uint8_t byte1;      // byte 1 of the pointer record
    uint8_t unused;
    int32_t value;  // the int32 at offset 38 of the pointer record
};

struct PA_Variable {
    uint8_t kind;    // read as a signed number where it is returned
    uint8_t marker;  // 1 for an operator, field or variable reference
    union {
        double real;
        PA_DateValue date;
        uint8_t boolean;
        int32_t longint;
        PA_Picture picture;
        void* pointer;
        PA_BlobValue blob;
        PA_Unistring text;
        PA_ObjectRef object;
        PA_CollectionRef collection;
        PA_ArrayHeader array;
        uint8_t operation;
        PA_FieldReference tableField;
        PA_VariableReference reference;
        uint8_t raw[258];
    } value;
};

// The first 16 bytes of an array record: an element of an array of arrays.
struct PA_ArrayElement {
    uint8_t kind;
    uint8_t marker;
    PA_ArrayHeader array;
};

struct PA_BlobElement {
    int32_t size;
    PA_Handle handle;
};

// The block of every host call; the caller sets what the selector reads.
struct HostCallBlock {
    PA_Unichar text1[256];
    PA_Unichar text2[256];
    PA_Unistring unistring;
    uint8_t reserved0[20];
    PA_Picture picture;
    void* pointer1;
    void* pointer2;
    uint8_t reserved1[8];
    int16_t table;
    int16_t field;
    int32_t record;
    uint8_t flag1;
    uint8_t flag2;
    uint8_t flag3;
    uint8_t reserved2[255];
    void* handle;
    int16_t error;
    int64_t param1;
    int64_t param2;
    int64_t param3;
    int64_t param4;
    double real;
    uint8_t reserved3[2];
    int16_t date[3];
    int32_t longint;
    int16_t integer;
    uint8_t flag4;
    uint8_t reserved4[81];
    int16_t blobOption;
    PA_Handle blobHandle;
    uint8_t flag5;
    uint8_t reserved5;
    int16_t lineCount;
};

// One line of a sort or query criteria handle; the lines follow the image
// of a HostCallBlock at the start of the handle.
struct PA_CriteriaLine {
    uint8_t op;  // line operator of a query line
    uint8_t unused1;
    int16_t field;       // offset 2
    int16_t table;       // offset 4
    uint8_t comparison;  // offset 6: a comparison, or 3/5 for a sort line
    uint8_t unused7;
    union {
        const PA_Unichar* text;
        double real;
        int32_t longint;
        int16_t integer;
        uint8_t boolean;
        int16_t date[3];
    } value;  // offset 8
    uint8_t rest[34];
};

// The event record of a plug-in area (params[0] of an area call): only the
// parts the layer reads and writes.
struct PA_AreaEvent {
    uint16_t code;
    void* value;     // offset 2: a pointer or a reply code
    int32_t number;  // offset 10
    union {
        struct {
            int16_t word14;
            int16_t word16;
            int16_t reply;  // offset 18
            int16_t word20;
        } words;
        void* data;  // offset 14, 8 bytes: its bytes 4-5 are the reply word
    } tail;
};

// The properties record of a plug-in area, copied whole.
struct PA_PluginProperties {
    uint8_t reserved0[16];
    void* advancedData;    // offset 16
    int32_t advancedSize;  // offset 24
    uint8_t reserved1[26];
    void* drawingContext;  // offset 54
    uint8_t reserved2[18];
};

// The drawing context of an area, as the host's area events carry it (the
// event value of the drawing events, offset 54 of the properties record in
// design mode): the transform from the plug-in's user space to the area's
// device space, x' = a x + c y + tx, y' = b x + d y + ty. Scaling and
// translating it apply before the transform already there.
struct PA_DrawingContext {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The drag and drop information record of a drag event.
struct PA_DragAndDropInfo {
    uint8_t reserved0[60];
    uint8_t variableDragged;  // offset 60
    uint8_t reserved1[33];
    int16_t field;  // offset 94
    int16_t table;  // offset 96
    void* context;  // offset 98
};

#pragma pack(pop)

// The block of one plug-in call: note result before data.
struct PluginBlock {
    void* params;
    void* result;
    void* data;
};

typedef void (*PA_HostCallback)(int32_t selector, HostCallBlock* block);
typedef void (*PA_EntryPoint)(int32_t selector, void* params, void* data, void* result);

// Value kinds of a variable record.
enum : uint8_t {
    eVK_Real = 1,
    eVK_Date = 4,
    eVK_Undefined = 5,
    eVK_Boolean = 6,
    eVK_Longint = 9,
    eVK_Picture = 10,
    eVK_Time = 11,
    eVK_Pointer = 23,
    eVK_Blob = 30,
    eVK_Text = 33,
    eVK_Object = 38,
    eVK_Collection = 42,
    eVK_Null = 255,
    eVK_ArrayOfArray = 13,
    eVK_ArrayReal = 14,
    eVK_ArrayInteger = 15,
    eVK_ArrayLongint = 16,
    eVK_ArrayDate = 17,
    eVK_ArrayPicture = 19,
    eVK_ArrayPointer = 20,
    eVK_ArrayBoolean = 22,
    eVK_ArrayBlob = 31,
    eVK_ArrayTime = 32,
    eVK_ArrayText = 34,
    eVK_ArrayObject = 39,
};

static_assert(sizeof(PA_Unistring) == 20);
static_assert(offsetof(PA_Unistring, text) == 4);
static_assert(offsetof(PA_Unistring, reserved1) == 12);
static_assert(offsetof(PA_Unistring, reserved2) == 16);
static_assert(sizeof(PA_PointerRecord) == 42);
static_assert(offsetof(PA_PointerRecord, field) == 2);
static_assert(offsetof(PA_PointerRecord, table) == 4);
static_assert(sizeof(PA_ArrayElement) == 16);
static_assert(sizeof(PA_BlobElement) == 12);
static_assert(sizeof(PA_DateValue) == 6);

static_assert(sizeof(PA_Variable) == 260);
static_assert(offsetof(PA_Variable, value) == 2);
static_assert(offsetof(PA_Variable, value.array.count) == 2);
static_assert(offsetof(PA_Variable, value.array.elements) == 6);
static_assert(offsetof(PA_Variable, value.array.current) == 14);
static_assert(offsetof(PA_Variable, value.blob.size) == 2);
static_assert(offsetof(PA_Variable, value.blob.handle) == 6);
static_assert(offsetof(PA_Variable, value.date.c) == 6);
static_assert(offsetof(PA_Variable, value.tableField.table) == 4);
static_assert(offsetof(PA_Variable, value.reference.byte1) == 38);
static_assert(offsetof(PA_Variable, value.reference.value) == 40);

static_assert(sizeof(HostCallBlock) == 1522);
static_assert(offsetof(HostCallBlock, text2) == 0x200);
static_assert(offsetof(HostCallBlock, unistring) == 0x400);
static_assert(offsetof(HostCallBlock, picture) == 0x428);
static_assert(offsetof(HostCallBlock, pointer1) == 0x430);
static_assert(offsetof(HostCallBlock, pointer2) == 0x438);
static_assert(offsetof(HostCallBlock, table) == 0x448);
static_assert(offsetof(HostCallBlock, field) == 0x44A);
static_assert(offsetof(HostCallBlock, record) == 0x44C);
static_assert(offsetof(HostCallBlock, flag1) == 0x450);
static_assert(offsetof(HostCallBlock, flag2) == 0x451);
static_assert(offsetof(HostCallBlock, flag3) == 0x452);
static_assert(offsetof(HostCallBlock, handle) == 0x552);
static_assert(offsetof(HostCallBlock, error) == 0x55A);
static_assert(offsetof(HostCallBlock, param1) == 0x55C);
static_assert(offsetof(HostCallBlock, param2) == 0x564);
static_assert(offsetof(HostCallBlock, param3) == 0x56C);
static_assert(offsetof(HostCallBlock, param4) == 0x574);
static_assert(offsetof(HostCallBlock, real) == 0x57C);
static_assert(offsetof(HostCallBlock, date) == 0x586);
static_assert(offsetof(HostCallBlock, longint) == 0x58C);
static_assert(offsetof(HostCallBlock, integer) == 0x590);
static_assert(offsetof(HostCallBlock, flag4) == 0x592);
static_assert(offsetof(HostCallBlock, blobOption) == 0x5E4);
static_assert(offsetof(HostCallBlock, blobHandle) == 0x5E6);
static_assert(offsetof(HostCallBlock, flag5) == 0x5EE);
static_assert(offsetof(HostCallBlock, lineCount) == 0x5F0);
static_assert(sizeof(PA_CriteriaLine) == 50);
static_assert(offsetof(PA_CriteriaLine, field) == 2);
static_assert(offsetof(PA_CriteriaLine, table) == 4);
static_assert(offsetof(PA_CriteriaLine, comparison) == 6);
static_assert(offsetof(PA_CriteriaLine, value) == 8);
static_assert(sizeof(PA_AreaEvent) == 22);
static_assert(offsetof(PA_AreaEvent, value) == 2);
static_assert(offsetof(PA_AreaEvent, number) == 10);
static_assert(offsetof(PA_AreaEvent, tail.words.word14) == 14);
static_assert(offsetof(PA_AreaEvent, tail.words.word16) == 16);
static_assert(offsetof(PA_AreaEvent, tail.words.reply) == 18);
static_assert(offsetof(PA_AreaEvent, tail.data) == 14);
static_assert(sizeof(PA_PluginProperties) == 80);
static_assert(offsetof(PA_PluginProperties, advancedData) == 16);
static_assert(offsetof(PA_PluginProperties, advancedSize) == 24);
static_assert(offsetof(PA_PluginProperties, drawingContext) == 54);
static_assert(sizeof(PA_DragAndDropInfo) == 106);
static_assert(offsetof(PA_DragAndDropInfo, variableDragged) == 60);
static_assert(offsetof(PA_DragAndDropInfo, field) == 94);
static_assert(offsetof(PA_DragAndDropInfo, table) == 96);
static_assert(offsetof(PA_DragAndDropInfo, context) == 98);
static_assert(sizeof(PluginBlock) == 24);
static_assert(offsetof(PluginBlock, result) == 8);
static_assert(offsetof(PluginBlock, data) == 16);
