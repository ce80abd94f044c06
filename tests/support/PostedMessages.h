#pragma once

// Delivers every message posted to the message thread so far (callAsync, a text editor's
// Return and focus-loss notifications, async updates), as the host's event loop would on its
// next turn. Returns at once when nothing is waiting; never sleeps.
void deliverPostedMessages();
