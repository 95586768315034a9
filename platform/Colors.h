/*
 * Declares the conversions to and from QColor and the named colours as plain constants.
 */
#pragma once
// Colours as the forms give them: 0x00BBGGRR (0x0000FF is red).
#include <QColor>
#include <cstdint>

namespace platform {

// Red is the low byte: clMaroon, 0x000080, gives red 128, green 0, blue 0.
QColor FromTColor(uint32_t bgr);
uint32_t ToTColor(const QColor& c);

constexpr uint32_t clBlack = 0x000000;
constexpr uint32_t clMaroon = 0x000080;
constexpr uint32_t clGreen = 0x008000;
constexpr uint32_t clOlive = 0x008080;
constexpr uint32_t clNavy = 0x800000;
constexpr uint32_t clPurple = 0x800080;
constexpr uint32_t clTeal = 0x808000;
constexpr uint32_t clGray = 0x808080;
constexpr uint32_t clSilver = 0xC0C0C0;
constexpr uint32_t clRed = 0x0000FF;
constexpr uint32_t clLime = 0x00FF00;
constexpr uint32_t clYellow = 0x00FFFF;
constexpr uint32_t clBlue = 0xFF0000;
constexpr uint32_t clFuchsia = 0xFF00FF;
constexpr uint32_t clAqua = 0xFFFF00;
constexpr uint32_t clWhite = 0xFFFFFF;
// Fixed values, not read from the desktop's palette; clWindow equals clWhite and clGrayText equals
// clGray, so the number alone does not tell them apart.
constexpr uint32_t clBtnFace = 0xF0F0F0;
constexpr uint32_t clWindow = 0xFFFFFF;
constexpr uint32_t clWindowText = 0x000000;
constexpr uint32_t clGrayText = 0x808080;

}  // namespace platform
