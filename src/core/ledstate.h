#pragma once

// State of one front-panel lamp; the unit link drives them, the frames show them.
enum LED_STATE { LedState_Off = 0, LedState_On = 1, LedState_Blink = 2 };
