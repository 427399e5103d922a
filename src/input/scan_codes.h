#pragma once

namespace kx {

// PC keyboard scan codes of set 1, the codes KeyDown is asked about.
namespace scan {
constexpr int kEsc = 1;
constexpr int kDigit1 = 2;  // digits 1..9 are 2..10
constexpr int kTab = 15;
constexpr int kW = 17;
constexpr int kE = 18;
constexpr int kI = 23;
constexpr int kP = 25;
constexpr int kCtrl = 29;
constexpr int kA = 30;
constexpr int kS = 31;
constexpr int kD = 32;
constexpr int kF = 33;
constexpr int kX = 45;
constexpr int kB = 48;
constexpr int kM = 50;
constexpr int kSpace = 57;
constexpr int kUp = 72;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kDown = 80;
// The cheat prefix: two keys no binding uses, held together.
constexpr int kCheatPrefixFirst = 42;   // left Shift
constexpr int kCheatPrefixSecond = 54;  // right Shift
}  // namespace scan

}  // namespace kx
