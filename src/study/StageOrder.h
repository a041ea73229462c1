#pragma once
// The order of stages a protocol may run in: one or more rest stages, then the
// exercise stages, then one or more recovery stages up to the last. Treadmill
// and ergometer protocols need an exercise stage; an ECG or generic protocol
// may be a single rest stage.

class TErgoProtocol;

bool isStageOrderValid(const TErgoProtocol& protocol);
