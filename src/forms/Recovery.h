#pragma once

class TKantrel;

// The recovery journal at start-up, before the window shows: a journal that a
// program which ended without closing left behind is offered (and brought back,
// kept aside when unreadable, or removed), then this program's grid is journaled
// until it closes. KANTREL_NO_JOURNAL=1 leaves all of it out.
void StartRecovery(TKantrel& window);
