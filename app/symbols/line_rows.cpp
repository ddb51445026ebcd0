/*
 * Holds the line symbols as text rows, each listing its symbol numbers with one screen body and
 * one DXF body in step language, and turns them into a lookup table on first use. TheTable parses
 * every entry once into a LineRowTable that maps each row number to its entry, throwing
 * invalid_argument on a malformed row list or on a row that is out of range or listed twice.
 * DrawLineRow and WriteLineRowDxf look up the line's symbol and run that row's steps through
 * RunSteps on an adapter. The adapter, ScreenLineSteps or DxfLineSteps, turns each step into the
 * ScreenLine or DxfLine primitives. Each adapter lives for one line and keeps that line's working
 * state: the vertex count a body limits itself to, whether the body walks straight, and the last
 * offset line for the ties.
 */
#include "symbols/line_rows.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

#include "core/dxf_context.h"
#include "core/map_model.h"
#include "symbols/line_feature.h"

namespace qv {

namespace {

// The line symbols, rows 0 to 157.  Screen sizes are pixels (u = 5 px, w the
// line's width in pixels), DXF sizes drawing units (s per map millimetre, wm
// the line's width).  Nothing here changes the line's record: a body that
// uses fewer vertices says so with "count := n", which holds for the rest of
// the body only; the figures read their first three (or two) vertices.
constexpr LineRowEntry kLineRows[] = {
    {"0, 8, 9, 10, 12, 15, 17, 41, 51 to 55, 57, 62 to 65, 67, 69, 71, 72, 74 to 77, 79, "
     "82 to 86, 90 to 101, 110, 113, 114, 116, 124, 125, 126, 129, 149, 151 to 155",
     "base line",
     "one entity"},
    {"1, 11, 13, 14, 20, 21, 22, 28, 29, 56, 68, 73, 78, 81, 87, 88, 89, 105, 108, 128, 139, "
     "140, 144",
     "curve points only; ticks (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"2",
     "curve points only; ticks (0, 90, 0, 0, 1, 3)",
     "one entity"},
    {"3, 42, 112",
     "base line; w := max(w, 1.5u); ticks (0, 90, 0, 0, w, 2u), (0, 90, u, 0, u, 2u)",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, 2.5s); dxf base line; "
     "dxf ticks (0, 90, 0, 0, wm, 4s), (90, 90, 2s, 0, s, 4s)"},
    {"4",
     "base line; w := max(w, 1.5u); ticks (0, 90, 0, 0, w, 2u), (90, 90, u, 0, u, 2u), "
     "(90, 90, u, 1.3u, 0.3u, 2u)",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, 2.5s); dxf base line; "
     "dxf ticks (0, 90, 0, 0, wm, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.2s, 4s)"},
    {"5, 16, 66",
     "base line; ticks (0, 90, 0, 0, u, 2u)",
     "one entity"},
    {"6",
     "base line; ticks (0, 90, 0, 0, u, 2u), (90, 90, u, 0.6u, 0.3u, 2u)",
     "one entity"},
    {"7, 34",
     "base line; w := max(w, 0.5u); ticks (0, 90, 0, 0, w, 10u); parallel w",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, 0.8s); dxf base line; "
     "dxf ticks (0, 90, 0, 0, wm, 10s); dxf parallel wm"},
    {"18, 19",
     "curve points only; ticks (90, 0, 7, 3, -2, 20), (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"23",
     "double-bordered hatched band",
     "linetype BYLAYER; double-bordered hatched band"},
    {"24, 104, 127, 141",
     "hatched band",
     "linetype BYLAYER; hatched band"},
    {"25",
     "ruled rectangle",
     "linetype BYLAYER; ruled rectangle"},
    {"26, 27, 30, 48",
     "base line",
     "one polyline through all vertices, whatever the shape"},
    {"31",
     "base line; w := max(w, 8); ticks (0, 90, 0, 0, 5, 30), (0, 90, 5, 0, 5, 30), "
     "(90, 0, 0, 5, 6, 30); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, 1.5s); one entity; linetype BYLAYER; "
     "smooth-curve points; dxf parallel wm"},
    {"32",
     "curve points only; w := max(w, 8); ticks (0, 90, 0, 0, 5, 20), (0, 90, 5, 0, 5, 20), "
     "(90, 0, 0, 5, 6, 20), (0, 0, 0, 6, 8, 12); parallel w",
     "as row 31"},
    {"33",
     "base line; w := max(w, 5); ticks (0, 90, 0, 0, 3, 30), (0, 90, 2, 0, 3, 30), "
     "(90, 0, 0, 2, 3, 30); parallel w",
     "as row 31"},
    {"35",
     "base line; ticks (0, 90, 0, 0, 3, 30), (0, 90, 2, 0, 3, 30), (90, 0, 0, 2, 3, 30)",
     "one entity"},
    {"36, 37",
     "base line; ticks (0, 90, 0, 0, -2.5, 30), (0, 90, 15, 0, 4, 30)",
     "one entity"},
    {"38",
     "curve points only; ticks (0, 0, 0, 0, 15, 25), (0, 0, 18, 0, 5, 25), "
     "(90, -90, 20, 2, 5, 25)",
     "one entity"},
    {"39",
     "curve points only; ticks (0, 90, 0, 0, -1, 20), (0, -90, 7, 0, -2, 20), "
     "(0, -90, 14, 0, -1, 20)",
     "one entity"},
    {"40",
     "curve points only; ticks (0, 0, 0, 0, 15, 30), (90, -45, 18, 2, 7, 30), "
     "(-90, 45, 18, 2, 7, 30)",
     "one entity"},
    {"43, 44",
     "parallel pair",
     "linetype BYLAYER; parallel pair"},
    {"45, 46",
     "base line; w := max(w, 3); ticks (0, 45, 0, 0, 1.414213562w, 2w), "
     "(0, 135, 2w, 0, 1.414213562w, 2w); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity, linetype scale wm / 1.414213; "
     "linetype BYLAYER; dxf curve points only; dxf parallel wm"},
    {"47",
     "curve points only; w := max(w, 3); ticks (0, 45, 0, 0, 1.414213562w, 2w), "
     "(0, 135, 2w, 0, 1.414213562w, 2w); dashes 10/5; parallel w",
     "as row 45"},
    {"49",
     "base line; ticks (0, 135, 2, 2, 2u, 10u)",
     "one entity"},
    {"50",
     "base line; ticks (0, -135, 2, 2, 2u, 10u)",
     "one entity"},
    {"58, 61, 80, 102, 103, 109, 111, 115",
     "curve points only; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"59",
     "curve points only, when n >= 3; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"60",
     "curve points only, when n > 3; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"70",
     "count := 2; parallel -0.8u; parallel -1.5u; ties to the ends",
     "linetype BYLAYER; count := 2; dxf parallel -s; dxf parallel -2s; ties to the ends"},
    {"106",
     "band with chevron",
     "linetype BYLAYER; band with chevron"},
    {"107",
     "a Polyline through all vertices, whatever the shape",
     "one entity"},
    {"117",
     "base line; w := max(1.435 x ViewScale, 3); ticks (90, -90, 0.5, 3, w + 7, 10u); "
     "parallel -w",
     "DxfPolylineWidth := 0; one entity, linetype scale 1.0; linetype BYLAYER; "
     "smooth-curve points; dxf parallel 1.435"},
    {"118",
     "base line; w := max(1.435 x ViewScale, 3); ticks (90, -90, 0.5, 3, w + 7, 10u); "
     "parallel -w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; "
     "dxf parallel 1.435"},
    {"119",
     "base line; w := max(w, 3); ticks (90, -90, 0, 2, w + 5, 40), (0, -90, 20, 0, w, 40); "
     "parallel -w",
     "DxfPolylineWidth := 0; one entity, linetype scale 1.0; linetype BYLAYER; "
     "smooth-curve points; dxf parallel 1.2"},
    {"120",
     "base line; w := max(w, 3); ticks (90, -90, 0.5, 2, w + 5, 10u); parallel -w",
     "DxfPolylineWidth := 0; one entity, linetype scale 1.0; linetype BYLAYER; "
     "smooth-curve points; dxf parallel 1.435"},
    {"121",
     "base line; w := max(w, 3); ticks (90, -90, 0, 0, w, 40), (-90, 0, 20, 0.5w, 2, 40); "
     "parallel -w",
     "DxfPolylineWidth := 0; one entity, linetype scale 1.0; linetype BYLAYER; "
     "smooth-curve points; dxf parallel 1.2"},
    {"122",
     "base line; w := max(w, 3); parallel -w",
     "DxfPolylineWidth := 0; one entity, linetype scale 1.0; linetype BYLAYER; "
     "smooth-curve points; dxf parallel 1.435"},
    {"123",
     "base line; w := max(w, 3); ticks (0, -90, 0, 0, w, 20); parallel -w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; "
     "dxf parallel 0.8s"},
    {"130, 131, 132, 142",
     "base line; w := max(w, 3); parallel w",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, s); one entity; "
     "smooth-curve points; dxf parallel wm"},
    {"133, 134, 135",
     "curve points only; ticks (0, 0, 0, 0, 4, 7); w := max(w, 3); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity; smooth-curve points; "
     "dxf parallel wm"},
    {"136, 137, 138",
     "curve points only; ticks (0, 0, 0, 0, 4, 7); w := max(w, 3); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity; smooth-curve points; "
     "linetype BYLAYER; dxf parallel wm"},
    {"143",
     "double line with flared ends",
     "double line with flared ends"},
    {"145, 147",
     "base line; w := max(w, 3); ticks (0, 90, 0, 0, w, 2u), (90, 90, u, 0, u, 2u), "
     "(90, 90, u, 1.3u, 0.3u, 2u)",
     "as row 4"},
    {"146, 148",
     "base line; w := max(w, 3); ticks (0, 90, 0, 0, w, 2u), (0, 90, u, 0, u, 2u)",
     "as row 3"},
    {"150",
     "base line; w := max(w, 5); ticks (0, 75, 0, 0, w, 5w), "
     "(0, 105, 0.258819045 x 2w, 0, w, 5w)",
     "one entity"},
    {"156",
     "double line with flared ends and middle cross line",
     "linetype BYLAYER; double line with flared ends and middle cross line"},
    {"157",
     "segment with flared ends",
     "linetype BYLAYER; segment with flared ends"},

    // Rows 158 to 277: bands and marks at the vertices, dashed, dotted and
    // ticked lines, squares, arrows and hash marks.  "shape := 0" walks the
    // vertices straight for the rest of the body; the record keeps its shape.
    {"158",
     "double line with flared and barred ends",
     "linetype BYLAYER; double line with flared and barred ends"},
    {"159",
     "segment with flared and barred ends",
     "linetype BYLAYER; segment with flared and barred ends"},
    {"160",
     "band with circled corners, hatched across",
     "linetype BYLAYER; band with circled corners, hatched across"},
    {"161",
     "double line with flared ends and middle cross line",
     "linetype BYLAYER; double line with flared ends and middle cross line"},
    {"162, 163, 179, 180, 182, 186, 191, 197, 213, 220, 221, 222, 260, 265, 266",
     "curve points only; ticks (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"164, 168, 187, 189, 219, 223, 224, 225, 270, 272, 275",
     "curve points only; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"165",
     "curve points only; ticks (0, 0, 0, 0, -2, 8)",
     "one entity"},
    {"166, 167, 181, 188, 190, 192, 194, 195, 196, 199, 212, 214, 218, 226, 258, 259, 261, "
     "267, 269, 276",
     "base line",
     "one entity"},
    {"169",
     "circles at the vertices with double arrows",
     "linetype BYLAYER; circles at the vertices with double arrows"},
    {"170, 172",
     "curve points only; ticks (0, 0, 0, 0, 4, 7); boxes at the vertices",
     "linetype BYLAYER; one entity; boxes at the vertices"},
    {"171",
     "circles at the vertices with arrows",
     "linetype BYLAYER; circles at the vertices with arrows"},
    {"173",
     "base line",
     "one polyline through all vertices, whatever the shape"},
    {"174",
     "circles at the vertices with dots",
     "linetype BYLAYER; circles at the vertices with dots"},
    {"175",
     "curve points only; ticks (0, 0, 0, 0, 4, 7); boxes at the vertices",
     "one entity; linetype BYLAYER; boxes at the vertices"},
    {"176",
     "a Polyline through all vertices, whatever the shape; squares at the vertices",
     "one polyline through all vertices, whatever the shape; linetype BYLAYER; "
     "squares at the vertices"},
    {"177",
     "a Polyline through all vertices, whatever the shape; small squares at the vertices",
     "one polyline through all vertices, whatever the shape; linetype BYLAYER; "
     "small squares at the vertices"},
    {"178",
     "base line; ticks (0, 0, 0, 0, -2, 40)",
     "one entity"},
    {"183",
     "direction arrow",
     "linetype BYLAYER; direction arrow"},
    {"184",
     "direction arrow with feathers",
     "linetype BYLAYER; direction arrow with feathers"},
    {"185",
     "direction arrow, head from its left barb",
     "linetype BYLAYER; direction arrow, head from its left barb"},
    {"193, 202",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (0, 90, 5, 0, 5, 10)",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, 2.5s); dxf base line; "
     "dxf ticks (0, 90, 0, 0, wm, 4s), (90, 90, 2s, 0, s, 4s)"},
    {"198",
     "curve points only; ticks (0, 0, 0, 0, 10, 15), (0, 90, 5, 0, 4, 30), "
     "(0, -90, 20, 0, 4, 30)",
     "one entity"},
    {"200, 203, 210, 216, 217, 262, 264, 273, 274",
     "base line; ticks (0, 90, 0, 0, 5, 10)",
     "one entity"},
    {"201",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10)",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, 2.5s); dxf base line; "
     "dxf ticks (0, 90, 0, 0, wm, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.2s, 4s)"},
    {"204",
     "base line, shapes 1 and 2 only; ticks (0, 0, 0, 0, -2, 4)",
     "one entity"},
    {"205",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10), (0, -90, 0, 50, 2.5, 50); parallel -2.5",
     "linetype BYLAYER; DxfPolylineWidth := 0; dxf base line, except an arc; "
     "dxf ticks (0, 90, 0, 0, 2, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.5s, 0.1s, 4s), "
     "(0, -90, 0, 10s, s, 10s); dxf parallel -s"},
    {"206",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10), "
     "(0, -90, 0, 50, 2.5, 50); parallel -2.5",
     "linetype BYLAYER; DxfPolylineWidth := 0; dxf base line, except an arc; "
     "dxf ticks (0, 90, 0, 0, s, 4s), (90, 90, 2s, 0.6s, 0.1s, 4s), (0, -90, 0, 10s, s, 10s); "
     "dxf parallel -s"},
    {"207",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10), (0, -90, 0, 50, 2.5, 50); parallel -2.5",
     "linetype BYLAYER; DxfPolylineWidth := 0; dxf base line, except an arc; "
     "dxf ticks (0, 90, 0, 0, 2, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.1s, 4s), "
     "(0, -90, 0, 0, s, 10s); dxf parallel -s"},
    {"208",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10), "
     "(0, -90, 0, 50, 2.5, 50); parallel -2.5",
     "linetype BYLAYER; DxfPolylineWidth := 0; dxf base line, except an arc; "
     "dxf ticks (0, 90, 0, 0, s, 4s), (90, 90, 2s, 0.6s, 0.1s, 4s), (0, -90, 0, 0, s, 10s); "
     "dxf parallel -s"},
    {"209",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10), "
     "(0, -90, 0, 50, 5, 40), (0, 0, 30, 0, -2, 40)",
     "linetype BYLAYER; DxfPolylineWidth := 0; dxf base line, except an arc; "
     "dxf ticks (0, 90, 0, 0, s, 4s), (90, 90, 2s, 0.6s, 0.1s, 4s), (0, -90, 0, 10s, s, 10s), "
     "(0, 0, 5s, 0, -0.5s, 10s)"},
    {"211",
     "base line; ticks (90, -90, 0, 2.5, 6, 6)",
     "one entity"},
    {"215",
     "shape := 0; ticks (0, 0, 0, 0, 4, 7); hash marks at the vertices",
     "one entity; linetype BYLAYER; hash marks at the vertices"},
    {"227, 228",
     "shape := 0; ticks (90, -90, 0, 2, 5, 30), (90, -90, 15, 2, 5, 30), "
     "(0, 90, 25, 0, -1.5, 30), (90, 0, 0, 1, 15, 30), (-90, 0, 0, 1, 15, 30)",
     "one entity"},
    {"229, 230, 231",
     "shape := 0; ticks (0, 0, 0, 0, 15, 30), (0, 0, 20, 0, -1.5, 30), (0, 0, 25, 0, -1.5, 30)",
     "one entity"},
    {"232, 233, 234",
     "shape := 0; ticks (0, 0, 0, 0, 15, 30), (0, 0, 20, 0, 5, 30)",
     "one entity"},
    {"235 to 238",
     "shape := 0; ticks (0, 0, 0, 0, 10, 35), (0, 0, 15, 0, 10, 35), (0, 0, 30, 0, -1.5, 35)",
     "one entity"},
    {"239 to 242",
     "shape := 0; ticks (0, 0, 0, 0, 10, 35), (0, 0, 14, 0, 10, 35), (0, 0, 28, 0, 4, 35)",
     "one entity"},
    {"243 to 246",
     "shape := 0; ticks (0, 0, 0, 0, 10, 20), (0, 0, 15, 0, -1, 20)",
     "one entity"},
    {"247 to 250",
     "shape := 0; ticks (0, 0, 0, 0, 10, 20), (0, 0, 13, 0, 4, 20)",
     "one entity"},
    {"251, 252",
     "shape := 0; ticks (0, 0, 0, 0, 10, 34), (0, 0, 13, 0, 10, 34), (0, 0, 26, 0, -1, 34), "
     "(0, 0, 30, 0, -1, 34)",
     "one entity"},
    {"253, 254",
     "shape := 0; ticks (0, 0, 0, 0, 10, 34), (0, 0, 13, 0, 10, 34), (0, 0, 26, 0, 5, 34)",
     "one entity"},
    {"255",
     "shape := 0; ticks (0, 0, 0, 0, 10, 43), (0, 0, 13, 0, 10, 43), (0, 0, 26, 0, 10, 43), "
     "(0, 0, 40, 0, -1, 43)",
     "one entity"},
    {"256",
     "curve points only; ticks (0, 0, 0, 0, 10, 20), (0, 0, 13, 0, 5, 20)",
     "one entity"},
    {"257",
     "curve points only; ticks (0, 0, 0, 0, 10, 15), (0, 90, 5, 0, 4, 15)",
     "one entity"},
    {"263",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10)",
     "linetype BYLAYER; DxfPolylineWidth := 0; wm := max(wm, 2.5s); dxf base line; "
     "dxf ticks (0, 90, 0, 0, wm, 4s), (90, 90, 2s, 0, s, 4s)"},
    {"268",
     "base line; ticks (0, 90, 0, 0, 4, 10)",
     "one entity"},
    {"271",
     "curve points only; ticks (0, 0, 0, 0, -3, 5)",
     "one entity"},
    {"277",
     "curve points only; ticks (0, 0, 0, 0, -2, 15)",
     "linetype BYLAYER; dxf curve points only; dxf ticks (0, 0, 0, 0, -0.5, 10s)"},
};

// Passed as the table's row count, so rows 0 to 277 can be listed. Listing 278 or above throws
// while the table is built, and FindLineRow returns null for such symbols.
constexpr int kFirstPlainRow = 278;

// A function-local static, so the table is parsed on the first lookup. If parsing throws, that
// first call throws, and by the language rules the next call tries the initialisation again.
const LineRowTable& TheTable() {
  static const LineRowTable t(kLineRows, kFirstPlainRow, "line", true);
  return t;
}

}  // namespace

// Accepts comma-separated numbers and inclusive ranges "a to b", with spaces around them, for
// example "51 to 55, 57" gives 51, 52, 53, 54, 55, 57. Duplicates are not checked here; the table
// constructor rejects them. An empty string, a trailing comma or a descending range throws.
std::vector<int32_t> ParseRowList(std::string_view rows) {
  std::vector<int32_t> out;
  auto fail = [&] { throw std::invalid_argument("bad row list: " + std::string(rows)); };
  const char* p = rows.data();
  const char* end = p + rows.size();
  // Only plain spaces are skipped; a tab or any other character reaches from_chars or the
  // separator check and throws.
  auto skip = [&] {
    while (p < end && *p == ' ') ++p;
  };
  // from_chars accepts a leading minus but no leading space, so spaces are skipped first. "-3"
  // parses here and is then rejected by the table's range check.
  auto number = [&] {
    skip();
    int v = 0;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) fail();
    p = r.ptr;
    return v;
  };
  for (;;) {
    int first = number();
    skip();
    int last = first;
    // "to" is recognised only after the first number and its spaces, and needs both letters
    // present; "to" followed by no number throws in number().
    if (end - p >= 2 && p[0] == 't' && p[1] == 'o') {
      p += 2;
      last = number();
      if (last < first) fail();
      skip();
    }
    // A range pushes every row it spans, so "74 to 77" adds four rows.
    for (int r = first; r <= last; ++r) out.push_back(r);
    // The list may end only right after a number or range and its trailing spaces.
    if (p == end) return out;
    // Any separator other than a comma throws, for example the ';' in "57; 58".
    if (*p != ',') fail();
    ++p;
  }
}

// Only the DXF body gets the resolver and its context, so only DXF bodies can refer to another
// row, as in "as row 31". `text` points at the entry, so the entry must outlive the row; the
// table's entries are static arrays. The caller fills `rows`.
LineRow ReadLineRowBodies(const LineRowEntry& entry, RowResolver resolveRow, const void* ctx) {
  LineRow r;
  r.text = &entry;
  r.screen = ParseSteps(entry.screen, StepSide::Screen);
  r.dxf = ParseSteps(entry.dxf, StepSide::Dxf, resolveRow, ctx);
  return r;
}

// entryOfRow_ has one slot per possible row, -1 meaning no entry; it holds int16_t indices into
// rows_.
LineRowTable::LineRowTable(std::span<const LineRowEntry> entries, int32_t rowCount,
                           std::string_view what, bool asRow)
    : entryOfRow_(static_cast<size_t>(rowCount), int16_t{-1}) {
  // Captureless, so it reaches the table only through ctx. While an entry is parsed, only rows of
  // earlier entries are registered, so a reference resolves only to a row listed above it; later
  // rows still read -1 and give nullptr.
  const RowResolver earlier = [](int row, const void* ctx) -> const std::vector<Step>* {
    const LineRow* r = static_cast<const LineRowTable*>(ctx)->Find(row);
    return r ? &r->dxf : nullptr;
  };
  for (const LineRowEntry& e : entries) {
    // With asRow false, no resolver is passed, so the DXF bodies cannot name other rows.
    LineRow r = ReadLineRowBodies(e, asRow ? earlier : nullptr, this);
    r.rows = ParseRowList(e.rows);
    for (int32_t row : r.rows) {
      // The range test runs before the duplicate test, so the index is valid when entryOfRow_ is
      // read. A row already mapped by an earlier entry, or repeated within one list, throws on its
      // second listing.
      if (row < 0 || row >= rowCount || entryOfRow_[row] >= 0)
        throw std::invalid_argument(std::string(what) + " row listed twice or out of range: " +
                                    std::to_string(row));
      // rows_.size() before the push below is exactly the index this entry gets.
      entryOfRow_[row] = static_cast<int16_t>(rows_.size());
    }
    rows_.push_back(std::move(r));
  }
}

// Returns null for a negative row, a row at or beyond the row count, or a row no entry lists. Rows
// that share an entry, such as 18 and 19, return the same LineRow.
const LineRow* LineRowTable::Find(int32_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= entryOfRow_.size()) return nullptr;
  const int e = entryOfRow_[row];
  return e < 0 ? nullptr : &rows_[e];
}

// The raw text entries, unparsed and in source order.
std::span<const LineRowEntry> LineRowEntries() { return kLineRows; }

// One parsed LineRow per entry in source order, not one per row number; each carries its own row
// list.
const std::vector<LineRow>& LineRows() { return TheTable().Rows(); }

// The line's symbol number is used directly as the row number.
const LineRow* FindLineRow(int32_t symbol) { return TheTable().Find(symbol); }

// ---------------------------------------------------------------------------
// The rows on the line frames: each row's body run by the step engine on the
// line being drawn (ScreenLine) or written (DxfLine).

namespace {

// Views path i of the figure's paths as walk points without copying; the span is valid only while
// p holds its points.
std::span<const WalkPoint> AsWalk(const FigurePaths& p, int i) {
  return {p.At(i), static_cast<size_t>(p.Size(i))};
}

// The steps of a row drawn on one line on the screen.
class ScreenLineSteps : public StepTarget {
 public:
  // The work bounds are copied into the FigureBox that FigureView hands to figures. The vertex
  // count starts at the line's full count until a body lowers it.
  explicit ScreenLineSteps(ScreenLine& l) : l_(l), n_(l.n()) {
    const WalkBounds& b = l.Bounds();
    view_ = {b.minX, b.minY, b.maxX, b.maxY};
  }
  FigureSide Side() const override { return FigureSide::Screen; }
  double Unit() const override { return l_.u; }
  double Width() const override { return l_.w; }
  // Converts a width in metres to pixels by the view's pixels per metre.
  double WidthFromMetres(double m) const override { return m * l_.ViewScale(); }
  int32_t VertexCount() const override { return n_; }
  void BaseLine() override { l_.DrawBaseLine(); }
  void CurvePoints() override { l_.CurvePointsOnly(); }
  void VertexPolyline() override { l_.VertexPolyline(); }
  // Goes through the adapter's Walk rather than the line's DrawTicks, so a body's "count :=" and
  // "shape := 0" shape the series.
  void Ticks(std::span<const TickSeries> series) override {
    DrawTickSeries(l_.dc(), Walk(), series, l_.TickOptions());
  }
  // As the line's DrawParallel, keeping the offset line's points for the ties.
  void Parallel(double d) override {
    // Computed once, so the same walk is offset and then passed to the line with its offset.
    const std::span<const WalkPoint> walk = Walk();
    // The offset is kept in last_, so each new parallel replaces it. In row 70, "parallel -0.8u;
    // parallel -1.5u; ties to the ends" leaves the ties on the -1.5u line.
    if (OffsetWalk(walk, d, kScreenTurn, last_)) l_.Parallel(walk, d, last_);
  }
  // Only ever lowers the count: "count := 2" on a five-vertex line gives 2, on a two-vertex line
  // it stays 2.
  void LimitCount(int32_t n) override { n_ = std::min(n_, n); }
  // Joins the first two points of the last offset line to vertices 1 and 2. After "count := 2" the
  // offset has two points, so the ties close the band at both ends. Nothing is drawn when no
  // parallel has been kept.
  void TiesToEnds() override {
    if (last_.size() < 2) return;
    for (int i = 0; i < 2; ++i) DrawPixelSegment(l_.dc(), last_[i], l_.VertexF(i + 1));
  }
  // Returns false when the figure needs more vertices than the body's current count, for example
  // three vertices after "count := 2". The vertices are the unrounded projections, not the
  // whole-pixel ones.
  bool FigureVertices(int n, WalkPoint* out) override {
    if (n_ < n) return false;
    for (int i = 0; i < n; ++i) out[i] = l_.VertexF(i + 1);
    return true;
  }
  const FigureBox* FigureView() const override { return &view_; }
  // A circle path carries two points, which are handed unchanged to DrawPixelEllipse. Every other
  // path becomes a Polyline truncated toward zero.
  void Polylines(const FigurePaths& p) override {
    for (int i = 0; i < p.Count(); ++i) {
      if (p.IsCircle(i)) {
        DrawPixelEllipse(l_.dc(), p.At(i)[0], p.At(i)[1]);
      } else {
        l_.Polyline(AsWalk(p, i));
      }
    }
  }
  // Uses the line's own DrawDashes, which walks the line's walk; this adapter's count limit and
  // straight flag do not reach it.
  void Dashes(double a, double b) override { l_.DrawDashes(a, b); }
  // Reports 0 once the body has asked for a straight walk; the line's record and its shape() are
  // left as they are.
  int32_t DrawnShape() const override { return straight_ ? 0 : l_.shape(); }
  void StraightShape() override { straight_ = true; }

 private:
  // The line's walk, or its first n vertices walked straight once the body
  // uses only those or has made the line a polyline.
  std::span<const WalkPoint> Walk() {
    // With all vertices and no straight request, the decorations walk the line's curve. Otherwise
    // they walk the first n_ unrounded vertices: a smooth six-vertex line after "shape := 0" walks
    // its 6 vertices instead of (6 − 1) × 11 + 1 = 56 curve points.
    if (n_ == l_.n() && !straight_) return l_.Walk();
    // first_ is reused across calls, so its storage grows only when needed.
    first_.resize(n_);
    for (int i = 0; i < n_; ++i) first_[i] = l_.VertexF(i + 1);
    return first_;
  }
  ScreenLine& l_;
  int32_t n_;
  bool straight_ = false;
  FigureBox view_;
  // first_ holds the straight walk's copy; last_ holds the latest offset line for TiesToEnds.
  std::vector<WalkPoint> first_, last_;
};

// The steps of a row written for one line in DXF.
class DxfLineSteps : public StepTarget {
 public:
  // Holds no view box; the DXF side has no screen bound to clip against.
  explicit DxfLineSteps(DxfLine& l) : l_(l), n_(l.n()) {}
  FigureSide Side() const override { return FigureSide::Dxf; }
  double Unit() const override { return l_.s; }
  double Width() const override { return l_.wm; }
  // Returns m as given, with no view scale, unlike the screen's conversion to pixels.
  double WidthFromMetres(double m) const override { return m; }
  int32_t VertexCount() const override { return n_; }
  void BaseLine() override { l_.WriteDxfBaseLine(); }
  void CurvePoints() override { l_.CurvePointsOnly(); }
  // The decorations follow the line's own curve by its shape, so the smooth
  // curve's points are those of the curve the line has.
  void SmoothCurvePoints() override { l_.CurvePointsOnly(); }
  // Writes every vertex; neither the body's count limit nor the straight flag applies here.
  void VertexPolyline() override { l_.Polyline(l_.Vertices()); }
  void Ticks(std::span<const TickSeries> series) override {
    // Uses the adapter's Walk, so a limited count or a straight request changes the points the
    // series follows.
    WriteDxfTickSeries(l_.writer(), l_.layer(), l_.colour(), Walk(), series, l_.TickOptions());
  }
  // As the line's WriteDxfParallel, keeping the offset line's points for the ties.
  void Parallel(double d) override {
    // The result is ignored: for d = 0 nothing is written. last_ is the scratch that receives the
    // offset's points and keeps them for the ties.
    WriteDxfOffsetLine(l_.writer(), l_.layer(), l_.colour(), Walk(), d, last_);
  }
  void LimitCount(int32_t n) override { n_ = std::min(n_, n); }
  // As on the screen, each tie joins one end of the last offset line to vertex 1 or 2. Here each
  // tie is a two-point LWPOLYLINE with the line's layer and colour.
  void TiesToEnds() override {
    if (last_.size() < 2) return;
    for (int i = 0; i < 2; ++i) {
      const WalkPoint p[2] = {last_[i], l_.Vertex(i + 1)};
      l_.Polyline(p);
    }
  }
  bool FigureVertices(int n, WalkPoint* out) override {
    if (n_ < n) return false;
    for (int i = 0; i < n; ++i) out[i] = l_.Vertex(i + 1);
    return true;
  }
  void Polylines(const FigurePaths& p) override {
    for (int i = 0; i < p.Count(); ++i) {
      if (p.IsCircle(i)) {
        const WalkPoint a = p.At(i)[0], b = p.At(i)[1];
        // The circle's two points go to WriteDxfCircle unchanged, at elevation 0, on the line's
        // layer and colour.
        WriteDxfCircle(l_.writer(), l_.layer(), l_.colour(), a.x, a.y, b.x, b.y, 0.0);
      } else {
        l_.Polyline(AsWalk(p, i));
      }
    }
  }
  int32_t DrawnShape() const override { return straight_ ? 0 : l_.shape(); }
  void StraightShape() override { straight_ = true; }
  // Writes with whatever linetype name the writer context holds at this moment. Row 31's "one
  // entity; linetype BYLAYER" therefore writes the entity with the previous name, and only the
  // steps after it see BYLAYER.
  void Entity(double scale) override {
    l_.WriteDxfEntity(l_.writer().ctx().DxfLinetypeName, scale);
  }
  // Changes the writer's shared context, not this line's state. The name stays set for later
  // writes through that context; nothing here restores it. The same holds for the polyline width
  // below.
  void Bylayer() override { l_.writer().ctx().DxfLinetypeName = "BYLAYER"; }
  void PolylineWidthZero() override { l_.writer().ctx().DxfPolylineWidth = 0; }

 private:
  // A view of the first n_ vertices, taken without copying. n_ never exceeds the line's count
  // because LimitCount only lowers it, so first() stays in range.
  std::span<const WalkPoint> Walk() {
    if (n_ == l_.n() && !straight_) return l_.Walk();
    return l_.Vertices().first(static_cast<size_t>(n_));
  }
  DxfLine& l_;
  int32_t n_;
  bool straight_ = false;
  std::vector<WalkPoint> last_;
};

}  // namespace

// Returns false, drawing nothing, when the symbol has no row here, for example 278 or above.
// Otherwise it runs the screen body and returns true, whatever was drawn. A fresh adapter per call
// means a count limit, straight flag or kept offset never carries over to the next line. The first
// call builds the table and can throw.
bool DrawLineRow(ScreenLine& line) {
  const LineRow* row = FindLineRow(line.line().symbol);
  if (!row) return false;
  ScreenLineSteps steps(line);
  RunSteps(row->screen, steps);
  return true;
}

// The DXF counterpart of DrawLineRow, false only when no row lists the symbol. Unlike the
// adapter's own state, linetype and width changes a body makes through the writer context do carry
// over to later writes.
bool WriteLineRowDxf(DxfLine& line) {
  const LineRow* row = FindLineRow(line.line().symbol);
  if (!row) return false;
  DxfLineSteps steps(line);
  RunSteps(row->dxf, steps);
  return true;
}

}  // namespace qv
