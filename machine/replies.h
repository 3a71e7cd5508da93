#pragma once

// The decoded board replies of the feedback thread, shared with every thread that reads reply data:
// readers take a copy of the record (Latest) or of their own reply (WaitFor), never the record the
// feedback thread is writing.

#include "device/boardreplies.h"

namespace machine {

device::SharedBoardReplies& BoardReplies();

} // namespace machine
