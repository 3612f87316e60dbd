// A buffer that ends exactly where an inaccessible page begins, so one byte
// read or written past its end stops the test program on the spot.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

namespace support {

class GuardedBuffer {
public:
    // size bytes (0 allowed: Data() is then the guard page itself), filled
    // with fill.
    explicit GuardedBuffer(size_t size, BYTE fill = 0xCC);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    BYTE* Data() const { return data_; }
    size_t Size() const { return size_; }
    // The first byte of the guard page.
    BYTE* End() const { return data_ + size_; }
    char* Chars() const { return reinterpret_cast<char*>(data_); }
    wchar_t* Wide() const { return reinterpret_cast<wchar_t*>(data_); }

    // A copy of bytes, terminator included when there is one, placed so
    // that the copy's last byte is the last byte before the guard.
    static std::unique_ptr<GuardedBuffer> NewText(const std::string& text);   // with its NUL
    static std::unique_ptr<GuardedBuffer> NewWide(const std::wstring& text);  // with its L'\0'
    static std::unique_ptr<GuardedBuffer> NewBytes(const void* bytes, size_t size);

private:
    BYTE* base_ = nullptr;
    size_t reserved_ = 0;
    BYTE* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace support
