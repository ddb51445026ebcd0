/*
 * Holds the area boundary table as text and turns it into step bodies on demand. Each entry of
 * kAreaRows pairs a list of row numbers with a screen body and a DXF body. TheTable builds one
 * LineRowTable from those entries on the first call of AreaRows or FindAreaRow, and both accessors
 * then read that single instance. AreaRowEntries hands out the raw text without building anything.
 * PlainAreaRow reads its own one-entry body separately, so asking for the plain outline never
 * builds the table. All accessors return const references, spans or pointers into static storage,
 * so what they return stays valid until program exit.
 */
#include "symbols/area_rows.h"

namespace qv {

namespace {

// Sizes are pixels on the screen; in DXF drawing units, s being the size
// unit (DxfOutputScale x 0.001) and wm the area's width.
constexpr LineRowEntry kAreaRows[] = {
    {"0, 8 to 10, 12, 15, 17, 41, 51 to 55, 57, 62 to 65, 67 to 69, 71, 72, 74 to 77, 79, 82 "
     "to 86, 90 to 101, 110, 113, 114, 116, 125, 126, 129, 149, 151 to 155",
     "base line",
     "one entity"},
    {"1, 11, 13, 14, 20 to 22, 28, 29, 73, 78, 81, 87 to 89, 105, 108, 128",
     "curve points only; ticks (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"2",
     "curve points only; ticks (0, 90, 0, 0, 1, 3)",
     "one entity"},
    {"3, 42, 112",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (0, 90, 5, 0, 5, 10)",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, 0, wm, "
     "4s), (90, 90, 2s, 0, s, 4s)"},
    {"4",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), (90, "
     "90, 5, 6.5, 1.5, 10)",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, 0, wm, "
     "4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.2s, 4s)"},
    {"5, 16, 66",
     "base line; ticks (0, 90, 0, 0, 5, 10)",
     "one entity"},
    {"6",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10)",
     "one entity"},
    {"7",
     "base line; w := max(w, 2.5); ticks (0, 90, 0, 0, w, 50); parallel w",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 0.8s); dxf ticks (0, 90, 0, 0, wm, "
     "10s); dxf parallel wm"},
    {"18, 19",
     "curve points only; ticks (-90, 0, 7, 3, -2, 20), (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"23",
     "count := 3; double-bordered hatched band",
     "count := 3; double-bordered hatched band"},
    {"24",
     "count := 3; hatched band",
     "count := 3; hatched band"},
    {"25",
     "ruled rectangle",
     "ruled rectangle"},
    {"26, 27, 30, 48",
     "base line",
     "one polyline through all vertices, whatever the shape"},
    {"31",
     "base line; w := max(w, 8); ticks (0, 90, 0, 0, 5, 30), (0, 90, 5, 0, 5, 30), (90, 0, "
     "0, 5, 6, 30); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, 1.5s); one entity; linetype BYLAYER; smooth-curve "
     "points; dxf parallel wm"},
    {"32",
     "curve points only; w := max(w, 8); ticks (0, -90, 0, 0, 5, 20), (0, -90, 5, 0, 5, 20), "
     "(-90, 0, 0, 5, 6, 20), (0, 0, 0, 6, 8, 12); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, 1.5s); one entity; linetype BYLAYER; smooth-curve "
     "points; dxf parallel wm"},
    {"33",
     "base line; w := max(w, 5); ticks (0, 90, 0, 0, 3, 30), (0, 90, 2, 0, 3, 30), (90, 0, "
     "0, 2, 3, 30); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, 1.5s); one entity; linetype BYLAYER; smooth-curve "
     "points; dxf parallel wm"},
    {"34",
     "base line; w := max(w, 2.5); ticks (0, 90, 0, 0, 2.5, 50); parallel w",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 0.8s); dxf ticks (0, 90, 0, 0, wm, "
     "10s); dxf parallel wm"},
    {"35",
     "base line; ticks (0, 90, 0, 0, 3, 30), (0, 90, 2, 0, 3, 30), (90, 0, 0, 2, 3, 30)",
     "one entity"},
    {"36, 37",
     "base line; ticks (0, 90, 0, 0, -2.5, 30), (0, -90, 15, 0, 4, 30)",
     "one entity"},
    {"38",
     "curve points only; ticks (0, 0, 0, 0, 15, 25), (0, 0, 18, 0, 5, 25), (90, -90, 20, 2, "
     "5, 25)",
     "one entity"},
    {"39",
     "curve points only; ticks (0, 90, 0, 0, -1, 20), (0, -90, 7, 0, -2, 20), (0, -90, 14, "
     "0, -1, 20)",
     "one entity"},
    {"40",
     "curve points only; ticks (0, 0, 0, 0, 15, 30), (90, -45, 18, 2, 7, 30), (-90, 45, 18, "
     "2, 7, 30)",
     "one entity"},
    {"43, 44",
     "parallel pair",
     "parallel pair"},
    {"45, 46",
     "base line; w := max(w, 3); ticks (0, 45, 0, 0, 1.414213562w, 2w), (0, 135, 2w, 0, "
     "1.414213562w, 2w); parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity, linetype scale wm / 1.414213; "
     "linetype BYLAYER; dxf parallel wm"},
    {"47",
     "w := max(w, 3); ticks (0, 45, 0, 0, 1.414213562w, 2w), (0, 135, 2w, 0, 1.414213562w, "
     "2w); dashes 10/5; parallel w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity, linetype scale wm / 1.414213; "
     "linetype BYLAYER; dxf parallel wm"},
    {"49",
     "base line; ticks (0, 45, 2, 2, 10, 50)",
     "one entity"},
    {"50",
     "base line; ticks (0, -45, 2, 2, 10, 50)",
     "one entity"},
    {"56, 139, 140, 144",
     "curve points only, or the Polyline of a polyline; ticks (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"58",
     "base line; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"59",
     "curve points only, when n > 2; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"60",
     "curve points only, when n > 3; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"61, 80, 102, 103, 109, 111, 115",
     "curve points only; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"70",
     "count := 2; parallel -4; parallel -7.5; ties to the ends",
     "count := 2; dxf parallel -s; dxf parallel -2s; ties to the ends"},
    {"104, 127, 141",
     "hatched band",
     "count := 3; hatched band"},
    {"106",
     "band with chevron",
     "count := 3; band with chevron"},
    {"107",
     "a Polyline through all vertices, whatever the shape",
     "one entity"},
    {"117, 118",
     "base line; w := max(1.435 x ViewScale, 3); ticks (90, -90, 0.5, 3, w + 7, 50); "
     "parallel -1w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; dxf parallel "
     "1.435"},
    {"119",
     "base line; w := max(w, 3); ticks (90, -90, 0, 2, w + 5, 40), (0, -90, 20, 0, w, 40); "
     "parallel -1w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; dxf parallel "
     "1.2"},
    {"120",
     "base line; w := max(w, 3); ticks (90, -90, 0.5, 2, w + 5, 50); parallel -1w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; dxf parallel "
     "1.435"},
    {"121",
     "base line; w := max(w, 3); ticks (90, -90, 0, 0, w, 40), (-90, 0, 20, 0.5w, 2, 40); "
     "parallel -1w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; dxf parallel "
     "1.2"},
    {"122",
     "base line; w := max(w, 3); parallel -1w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; dxf parallel "
     "1.435"},
    {"123",
     "base line; w := max(w, 3); ticks (0, -90, 0, 0, w, 20); parallel -1w",
     "DxfPolylineWidth := 0; one entity; linetype BYLAYER; smooth-curve points; dxf parallel "
     "0.8s"},
    {"124",
     "base line",
     "DxfPolylineWidth := 0; one entity"},
    {"130 to 132, 142",
     "base line; w := max(w, 3); parallel -1w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity; smooth-curve points; dxf parallel "
     "wm"},
    {"133 to 135, 138",
     "curve points only, or the Polyline of a polyline; ticks (0, 0, 0, 0, 4, 7); w := "
     "max(w, 3); parallel -1w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity; smooth-curve points; dxf parallel "
     "wm"},
    {"136, 137",
     "curve points only; ticks (0, 0, 0, 0, 4, 7); w := max(w, 3); parallel -1w",
     "DxfPolylineWidth := 0; wm := max(wm, s); one entity; smooth-curve points; dxf parallel "
     "wm"},
    {"143",
     "double line with flared ends",
     "count := 3; double line with flared ends"},
    {"145, 147",
     "base line; w := max(w, 3); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), (90, 90, "
     "5, 6.5, 1.5, 10)",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, 0, wm, "
     "4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.2s, 4s)"},
    {"146, 148",
     "base line; w := max(w, 3); ticks (0, 90, 0, 0, w, 10), (0, 90, 5, 0, 5, 10)",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, 0, wm, "
     "4s), (90, 90, 2s, 0, s, 4s)"},
    {"150",
     "base line; w := max(w, 5); ticks (0, -75, 0, 0, w, 5w), (0, -105, 0.258819045 x 2w, 0, "
     "w, 5w)",
     "one entity"},
    {"156",
     "double line with flared ends and middle cross line",
     "count := 3; double line with flared ends and middle cross line"},
    {"157",
     "segment with flared ends",
     "count := 2; segment with flared ends"},
    {"158",
     "double line with flared ends and rungs",
     "count := 3; double line with flared ends and rungs"},
    {"159",
     "segment with flared ends and rungs",
     "count := 2; segment with flared ends and rungs"},
    {"160",
     "double line with ringed corners and rungs",
     "count := 3; double line with ringed corners and rungs"},
    {"161",
     "double line with flared ends and middle cross line",
     "count := 3; double line with flared ends and middle cross line"},
    {"162, 163, 179, 180, 191, 192, 197, 213, 220 to 222, 260, 265, 266",
     "curve points only; ticks (0, 0, 0, 0, 4, 7)",
     "one entity"},
    {"164, 168, 186, 187, 189, 219, 224, 225, 275",
     "curve points only; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"165",
     "curve points only; ticks (0, 0, 0, 0, -2, 8)",
     "one entity"},
    {"166, 167, 181, 182, 188, 190, 194 to 196, 199, 212, 214, 218, 226, 258, 259, "
     "261, 267, 269, 276",
     "base line",
     "one entity"},
    {"169",
     "double arrows into every long segment",
     "double arrows into every long segment"},
    {"170, 172, 175",
     "ticks (0, 0, 0, 0, 4, 7); flags at the vertices",
     "one entity; flags at the vertices"},
    {"171",
     "arrows into every long segment",
     "arrows into every long segment"},
    {"173",
     "base line",
     "one polyline through all vertices, whatever the shape"},
    {"174",
     "rings at the ends of every long segment",
     "rings at the ends of every long segment"},
    {"176",
     "a Polyline through all vertices, whatever the shape; crossed squares at the "
     "vertices",
     "one polyline through all vertices, whatever the shape; crossed squares at the "
     "vertices"},
    {"177",
     "a Polyline through all vertices, whatever the shape; small squares at the "
     "vertices",
     "one polyline through all vertices, whatever the shape; small squares at the "
     "vertices"},
    {"178",
     "base line; ticks (0, 0, 0, 0, -2, 40)",
     "one entity"},
    {"183",
     "arrow on the first edge",
     "arrow on the first edge"},
    {"184",
     "feathered arrow on the first edge",
     "feathered arrow on the first edge"},
    {"185",
     "arrow on the first edge",
     "arrow on the first edge, barbs reversed"},
    {"193",
     "base line",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, "
     "0, wm, 4s), (90, 90, 2s, 0, s, 4s)"},
    {"198",
     "curve points only; ticks (0, 0, 0, 0, 10, 15), (0, 90, 5, 0, 4, 30), (0, -90, "
     "20, 0, 4, 30)",
     "one entity"},
    {"200, 203, 210, 216, 217, 262, 264, 273, 274",
     "base line; ticks (0, 90, 0, 0, 5, 10)",
     "one entity"},
    {"201",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10)",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, "
     "0, wm, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.2s, 4s)"},
    {"202",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (0, 90, 5, 0, 5, 10)",
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, "
     "0, wm, 4s), (90, 90, 2s, 0, s, 4s)"},
    {"204",
     "base line, shapes 1 and 2 only; ticks (0, 0, 0, 0, -2, 4)",
     "one entity"},
    {"205",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10), (0, -90, 0, 50, 2.5, 50); parallel -2.5",
     "DxfPolylineWidth := 0; dxf base line, except an arc; dxf ticks (0, 90, 0, "
     "0, 2, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.5s, 0.1s, 4s), (0, -90, 0, "
     "10s, s, 10s); dxf parallel -s"},
    {"206",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10), (0, -90, 0, 50, "
     "2.5, 50); parallel -2.5",
     "DxfPolylineWidth := 0; dxf base line, except an arc; dxf ticks (0, 90, 0, "
     "0, s, 4s), (90, 90, 2s, 0.6s, 0.1s, 4s), (0, -90, 0, 10s, s, 10s); dxf parallel "
     "-s"},
    {"207",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (90, 90, 5, 0, 5, 10), "
     "(90, 90, 5, 6.5, 1.5, 10), (0, -90, 0, 50, 2.5, 50); parallel -2.5",
     "DxfPolylineWidth := 0; dxf base line, except an arc; dxf ticks (0, 90, 0, "
     "0, 2, 4s), (90, 90, 2s, 0, s, 4s), (90, 90, 2s, 1.3s, 0.1s, 4s), (0, -90, 0, 0, "
     "s, 10s); dxf parallel -s"},
    {"208",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10), (0, -90, 0, 50, "
     "2.5, 50); parallel -2.5",
     "DxfPolylineWidth := 0; dxf base line, except an arc; dxf ticks (0, 90, 0, "
     "0, s, 4s), (90, 90, 2s, 0.6s, 0.1s, 4s), (0, -90, 0, 0, s, 10s); dxf parallel -s"},
    {"209",
     "base line; ticks (0, 90, 0, 0, 5, 10), (90, 90, 5, 3, 1.5, 10), (0, -90, 0, 50, "
     "5, 40), (0, 0, 30, 0, -2, 40)",
     "DxfPolylineWidth := 0; dxf base line, except an arc; dxf ticks (0, 90, 0, "
     "0, s, 4s), (90, 90, 2s, 0.6s, 0.1s, 4s), (0, -90, 0, 10s, s, 10s), (0, 0, 5s, 0, "
     "-0.5s, 10s)"},
    {"211",
     "base line; ticks (90, -90, 0, 2.5, 6, 6)",
     "one entity"},
    {"215",
     "shape := 0; ticks (0, 0, 0, 0, 4, 7); grid marks at the vertices",
     "one entity; grid marks at the vertices"},
    {"223",
     "curve points only; ticks (0, 0, 0, 0, 2, 2)",
     "one entity"},
    {"227, 228",
     "shape := 0; ticks (90, -90, 0, 2, 5, 30), (90, -90, 15, 2, 5, 30), (0, 90, 25, "
     "0, -1.5, 30), (90, 0, 0, 1, 15, 30), (-90, 0, 0, 1, 15, 30)",
     "one entity"},
    {"229 to 231",
     "shape := 0; ticks (0, 0, 0, 0, 15, 30), (0, 0, 20, 0, -1.5, 30), (0, 0, 25, 0, "
     "-1.5, 30)",
     "one entity"},
    {"232 to 234",
     "shape := 0; ticks (0, 0, 0, 0, 15, 30), (0, 0, 20, 0, 5, 30)",
     "one entity"},
    {"235 to 238",
     "shape := 0; ticks (0, 0, 0, 0, 10, 35), (0, 0, 15, 0, 10, 35), (0, 0, 30, 0, "
     "-1.5, 35)",
     "one entity"},
    {"239 to 242",
     "shape := 0; ticks (0, 0, 0, 0, 10, 35), (0, 0, 14, 0, 10, 35), (0, 0, 28, 0, 4, "
     "35)",
     "one entity"},
    {"243 to 246",
     "shape := 0; ticks (0, 0, 0, 0, 10, 20), (0, 0, 15, 0, -1, 20)",
     "one entity"},
    {"247 to 250",
     "shape := 0; ticks (0, 0, 0, 0, 10, 20), (0, 0, 13, 0, 4, 20)",
     "one entity"},
    {"251, 252",
     "shape := 0; ticks (0, 0, 0, 0, 10, 34), (0, 0, 13, 0, 10, 34), (0, 0, 26, 0, -1, "
     "34), (0, 0, 30, 0, -1, 34)",
     "one entity"},
    {"253, 254",
     "shape := 0; ticks (0, 0, 0, 0, 10, 34), (0, 0, 13, 0, 10, 34), (0, 0, 26, 0, 5, "
     "34)",
     "one entity"},
    {"255",
     "shape := 0; ticks (0, 0, 0, 0, 10, 43), (0, 0, 13, 0, 10, 43), (0, 0, 26, 0, 10, "
     "43), (0, 0, 40, 0, -1, 43)",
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
     "DxfPolylineWidth := 0; dxf base line; wm := max(wm, 2.5s); dxf ticks (0, 90, 0, "
     "0, wm, 4s), (90, 90, 2s, 0, s, 4s)"},
    {"268",
     "base line; ticks (0, 90, 0, 0, 4, 10)",
     "one entity"},
    {"270",
     "curve points only, or the Polyline of a polyline; ticks (0, 0, 0, 0, 2, 4)",
     "one entity"},
    {"271",
     "curve points only; ticks (0, 0, 0, 0, -3, 5)",
     "one entity"},
    {"272",
     "base line; w := max(w, 7.5); ticks (0, 90, 0, 0, w, 10), (0, 90, 5, 0, 5, 10)",
     "one entity"},
    {"277",
     "curve points only; ticks (0, 0, 0, 0, -2, 15)",
     "dxf curve points only; dxf ticks (0, 0, 0, 0, -0.5, 10s)"},
};

// The body for any row number that no entry lists. Its row list is empty, so it claims no number;
// its bodies are "base line" on the screen and "one entity" in DXF, the same pair as the first
// entry of kAreaRows. It sits outside the array, so FindAreaRow can answer null for an unlisted
// row, and the caller then takes this body from PlainAreaRow.
constexpr LineRowEntry kPlain{"", "base line", "one entity"};

// The table is a function-local static, built on the first call of AreaRows or FindAreaRow and
// shared by every later call. The language runs the construction exactly once, even when two
// threads make the first call together. The entries it reads are constexpr and so
// constant-initialised, which means building the table lazily can never read them before they
// exist.
const LineRowTable& TheTable() {
  // kAreaRowCount is 278: it counts the row numbers 0 to 277, not the entries of kAreaRows. One
  // entry can name many numbers, as the first entry does with single numbers and "a to b" ranges
  // separated by commas, so the array has far fewer entries than 278.
  static const LineRowTable t(kAreaRows, kAreaRowCount, "area", false);
  return t;
}

}  // namespace

// The entries exactly as written: the array seen as a span, with nothing parsed and the table not
// built. Each entry is three strings: the row list, the screen body and the DXF body, with the
// steps of a body separated by ";". Worked example for entry "3, 42, 112": on the screen, w :=
// max(w, 7.5) raises a width of 4 to 7.5, so the first tick set uses 7.5. In DXF at DxfOutputScale
// 1000, s is 1, so wm is raised to at least 2.5 and the tick values 4s and 2s become 4 and 2.
std::span<const LineRowEntry> AreaRowEntries() { return kAreaRows; }

// The parsed bodies of the table. The first call builds the table through TheTable, and the
// reference returned points into that one static instance. Worked example with entry "45, 46": on
// the screen, a width of 2 is raised to 3, so 1.414213562w evaluates to 4.242640686 and 2w to 6.
// In DXF at s = 1, wm is raised to 1, so the linetype scale wm / 1.414213 is about 0.7071.
const std::vector<LineRow>& AreaRows() { return TheTable().Rows(); }

// Looks the row number up in the same table that AreaRows returns, so the first call of either
// accessor pays for the build. A null result means the row has no boundary body of its own, and
// the caller falls back to PlainAreaRow. Worked example: FindAreaRow(23) returns the body "count
// := 3; double-bordered hatched band". For an area of five vertices, that band, and the fill after
// it, use only the first three vertices.
const LineRow* FindAreaRow(int32_t symbol) { return TheTable().Find(symbol); }

// Kept apart from TheTable, so drawing an area whose row has no entry never triggers the parse of
// kAreaRows.
const LineRow& PlainAreaRow() {
  // Read from kPlain once, on the first call, through ReadLineRowBodies. The language runs this
  // initialisation a single time, and every caller gets the same object.
  static const LineRow plain = ReadLineRowBodies(kPlain);
  return plain;
}

}  // namespace qv
