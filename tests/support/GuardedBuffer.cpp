/*
 * Places data against the end of whole pages and makes the page after them inaccessible. The
 * factories build on the constructor and copy their bytes in afterwards.
 */
#include "GuardedBuffer.h"

#include <cstring>

namespace support {

namespace {

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

GuardedBuffer::GuardedBuffer(size_t size, BYTE fill) : size_(size) {
    const size_t page = PageSize();
    // Rounded up to whole pages: with pages of 4096, 5000 bytes take two, the guard starts at 8192
    // and the data at 3192.
    const size_t dataPages = (size + page - 1) / page;
    reserved_ = (dataPages + 1) * page;
    base_ = static_cast<BYTE*>(
        VirtualAlloc(nullptr, reserved_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // data_ stays null here while Size() still gives the requested size, so callers check Data().
    if (!base_) return;
    BYTE* guard = base_ + dataPages * page;
    DWORD previous = 0;
    VirtualProtect(guard, page, PAGE_NOACCESS, &previous);
    data_ = guard - size;
    memset(data_, fill, size);
}

GuardedBuffer::~GuardedBuffer() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

std::unique_ptr<GuardedBuffer> GuardedBuffer::NewBytes(const void* bytes, size_t size) {
    auto buffer = std::make_unique<GuardedBuffer>(size);
    if (buffer->Data() && size) memcpy(buffer->Data(), bytes, size);
    return buffer;
}

std::unique_ptr<GuardedBuffer> GuardedBuffer::NewText(const std::string& text) {
    return NewBytes(text.c_str(), text.size() + 1);
}

std::unique_ptr<GuardedBuffer> GuardedBuffer::NewWide(const std::wstring& text) {
    return NewBytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace support
