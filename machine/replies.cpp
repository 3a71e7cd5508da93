/*
 * Holds the one reply object, built on the first call.
 */
#include "machine/replies.h"

namespace machine {

device::SharedBoardReplies& BoardReplies() {
    static device::SharedBoardReplies replies;
    return replies;
}

} // namespace machine
