#pragma once
// The ASCII control characters the printers' protocols frame their messages with. They are
// chars: they go into request texts as they are, and compare equal to the same byte of a BYTE
// buffer (every one is below 0x80).

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char BEL = 0x07;
constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr char DC1 = 0x11;  // XON
constexpr char DC3 = 0x13;  // XOFF
constexpr char NAK = 0x15;
constexpr char ETB = 0x17;
constexpr char EM = 0x19;
constexpr char ESC = 0x1B;
