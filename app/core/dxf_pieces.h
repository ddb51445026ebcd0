// Large DXF files formatted on several threads.  The entities are cut into
// pieces (points 0..999, 1000..1999, ...); worker threads format the pieces
// into memory and the calling thread appends them to the file in order, so
// the file holds the same bytes as one writer would write in sequence,
// handles included.
#pragma once

#include <cstddef>
#include <functional>

#include "core/dxf_context.h"

namespace qv {

// Formats pieces 0..count-1 with format(writer, k) and appends them to `out`
// in the order of k.  Each piece starts from a copy of out's context (scale,
// decimals, the linetype name and width last set); after the last piece,
// out's context takes the one the last piece left, with out's handle counter
// moved past every handle written.  `progress` runs on the calling thread
// between pieces and while it waits, never on a worker.  `format` runs on
// worker threads: it may only read what the pieces share.  An exception
// thrown by `format` is thrown again here, after the workers have stopped;
// the pieces before it are then in `out`.
void WriteDxfPieces(DxfWriter& out, size_t count,
                    const std::function<void(DxfWriter&, size_t)>& format,
                    const std::function<void()>& progress = {});

// The number of worker threads WriteDxfPieces uses (0: it formats every piece
// on the calling thread).  Tests set it to compare the two ways.
size_t DxfPieceWorkers();
void SetDxfPieceWorkers(size_t workers);

}  // namespace qv
