/*
 * Declares the calls by which a plug-in moves through and changes records, asks about tables and
 * fields, and inspects host pointers. The numbering and relation settings are kept between calls:
 * choose them first, then make the calls that depend on them. Answers come back by value or
 * through output pointers, which may be null when that answer is not wanted.
 */
#pragma once
// The host database's structure, the current record and selection of a
// table, and the properties of host pointers.

#include "plugin_api/PluginTypes.h"

// A plain mapping without a host call.
int32_t UnifyVarKind(int32_t kind);

// Stays in force, for other threads too, until PA_UseRealStructure is called.
void PA_UseVirtualStructure();
void PA_UseRealStructure();
bool PA_VirtualStructureDefined();
int16_t PA_GetTrueTableNumber(int16_t table);
void PA_GetTrueFieldNumber(int16_t table, int16_t field, int16_t* t, int16_t* f);
int16_t PA_GetVirtualTableNumber(int16_t table);
void PA_GetVirtualFieldNumber(int16_t table, int16_t field, int16_t* t, int16_t* f);
void PA_UseAutomaticRelations(char manyToOne, char oneToMany);

void PA_CreateRecord(int16_t table);
void PA_SaveRecord(int16_t table);
void PA_NextRecord(int16_t table);
void PA_PreviousRecord(int16_t table);
// n counts from 1 within the selection.
void PA_GotoSelectedRecord(int16_t table, int32_t n);
void PA_FirstRecord(int16_t table);
int32_t PA_SelectedRecordNumber(int16_t table);
int32_t PA_RecordsInSelection(int16_t table);
void PA_DeleteSelection(int16_t table);
bool PA_BeforeSelection(int16_t table);
bool PA_EndSelection(int16_t table);
void PA_GotoRecord(int16_t table, int32_t record);
int32_t PA_RecordNumber(int16_t table);
bool PA_Locked(int16_t table);
void PA_ReadWrite(int16_t table);
void PA_ReadOnly(int16_t table);
void PA_LoadRecord(int16_t table);
void PA_RelateOne(int16_t table);
void PA_RelateMany(int16_t table);
void PA_RelateOneSelection(int16_t table, int16_t field);
void PA_RelateManySelection(int16_t table, int16_t field);
void PA_CreateElementsFromXMLDefinition(PA_Unistring* xml);

int16_t PA_CountTables();
void PA_GetTableAndFieldNumbers(const PA_Unichar* name, int16_t* t, int16_t* f);
// The text comes out of a 256-unit block member, so name needs room for it; after a host error it
// is empty.
void PA_GetTableName(int16_t table, PA_Unichar* name);
bool PA_IsTableVisible(int16_t table);
int16_t PA_CountFields(int16_t table);
void PA_GetFieldName(int16_t table, int16_t field, PA_Unichar* name);
void PA_GetFieldProperties(int16_t table, int16_t field, int32_t* type, int16_t* length, char* indexed,
                           int32_t* attributes);
void PA_GetFieldRelation(int16_t table, int16_t field, int16_t* a, int16_t* b);
void PA_GetFieldList(int16_t table, int16_t field, PA_Unichar* list);
void PA_TableAndFieldPopup(int32_t p1, int32_t p2, int16_t* t, int16_t* f);
void PA_FieldPopup(int32_t p1, int32_t p2, int16_t table, int16_t* f);

// -1 null, 0 variable, 1 table, 2 field.
int32_t PA_GetPointerKind(PA_Pointer p);
// Initialise a and b, since some pointers leave them unwritten.
void PA_GetPointerValueProperties(PA_Pointer p, int32_t* kind, int32_t* a, int32_t* b);
