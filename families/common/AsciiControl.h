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
constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr char NAK = 0x15;
constexpr char ESC = 0x1B;
