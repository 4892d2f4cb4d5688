// The text forms of the fields of grids, tables and their members, of spacing, stacks
// and columns: how their debug text shows track sizes, per-cell settings, children,
// per-side records and spacings, and the operations of their set-rule properties.
#pragma once
#include "library/visualize/shape_forms.hpp"

namespace setmark {

void debug_track_sizings(const ScriptValue& v, std::string& out);    // TrackSizings([Auto, Rel(1pt), Fr(1fr)])
void debug_celled_fill(const ScriptValue& v, std::string& out);      // Value(Some(..)), Func(..), Array([..])
void debug_celled_align(const ScriptValue& v, std::string& out);
void debug_celled_stroke(const ScriptValue& v, std::string& out);
void debug_celled_inset(const ScriptValue& v, std::string& out);
void debug_grid_children(const ScriptValue& v, std::string& out);    // [Header(..), Item(Cell(..))]
void debug_grid_items(const ScriptValue& v, std::string& out);       // [HLine(..), Cell(..)]
void debug_auto_index(const ScriptValue& v, std::string& out);       // Auto, Custom(2)
void debug_line_position(const ScriptValue& v, std::string& out);    // Top, Bottom, Start, Left, Right, End
void debug_cell_fill(const ScriptValue& v, std::string& out);        // Auto, Custom(None), Custom(Some(..))
void debug_cell_inset(const ScriptValue& v, std::string& out);       // Auto, Custom(Sides..)
void debug_spacing(const ScriptValue& v, std::string& out);          // Rel(1pt), Fr(1fr)
void debug_stack_spacing(const ScriptValue& v, std::string& out);    // None, Some(Rel(..))
void debug_stack_children(const ScriptValue& v, std::string& out);   // [Rel(..), TextElem { .. }]
void debug_direction(const ScriptValue& v, std::string& out);        // LTR, RTL, TTB, BTT

inline constexpr const FieldValueForm* kFormTracks = &kFieldValueForm<&debug_track_sizings, 0x536d4754726b7301>;
inline constexpr const FieldValueForm* kFormCelledFill = &kFieldValueForm<&debug_celled_fill, 0x536d4743656c0102>;
inline constexpr const FieldValueForm* kFormCelledAlign = &kFieldValueForm<&debug_celled_align, 0x536d4743656c0203>;
inline constexpr const FieldValueForm* kFormCelledStroke = &kFieldValueForm<&debug_celled_stroke, 0x536d4743656c0304>;
inline constexpr const FieldValueForm* kFormCelledInset = &kFieldValueForm<&debug_celled_inset, 0x536d4743656c0405>;
inline constexpr const FieldValueForm* kFormGridChildren = &kFieldValueForm<&debug_grid_children, 0x536d474368696c06>;
inline constexpr const FieldValueForm* kFormGridItems = &kFieldValueForm<&debug_grid_items, 0x536d474974656d07>;
inline constexpr const FieldValueForm* kFormAutoIndex = &kFieldValueForm<&debug_auto_index, 0x536d41496e647808>;
// Top or bottom (horizontal lines, captions); start, left, right or end (vertical lines,
// line number margins): two setting types, each hashed after its own word.
inline constexpr const FieldValueForm* kFormLinePosition = &kFieldValueForm<&debug_line_position, 0x536d4c696e50730a>;
inline constexpr const FieldValueForm* kFormOuterHPosition = &kFieldValueForm<&debug_line_position, 0x536d4c696e507314>;
inline constexpr const FieldValueForm* kFormCellFill = &kFieldValueForm<&debug_cell_fill, 0x536d43656c46690b>;
inline constexpr const FieldValueForm* kFormCellInset = &kFieldValueForm<&debug_cell_inset, 0x536d43656c496e0d>;
inline constexpr const FieldValueForm* kFormSpacing = &kFieldValueForm<&debug_spacing, 0x536d53706163650f>;
inline constexpr const FieldValueForm* kFormStackSpacing =
    &kHashedFieldForm<&debug_stack_spacing, 0x536d537453706110, &hash_none_or_spacing>;
inline constexpr const FieldValueForm* kFormStackChildren = &kFieldValueForm<&debug_stack_children, 0x536d537443686911>;
inline constexpr const FieldValueForm* kFormDirection = &kFieldValueForm<&debug_direction, 0x536d446972656312>;

}  // namespace setmark
