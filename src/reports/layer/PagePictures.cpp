#include "reports/layer/PagePictures.h"

#include <algorithm>
#include <chrono>

namespace {

// Memory kept beyond the pictures held: a page turned away from and one more, the largest.
constexpr std::size_t kSpares = 2;

std::vector<QImage> mapped(QSize size, int count)
{
    std::vector<QImage> memory;
    for (int i = 0; i < count; ++i) {
        memory.emplace_back(size, QImage::Format_RGB32);
        memory.back().fill(Qt::white);  // every page of it written once, so the system maps it now
    }
    return memory;
}

}  // namespace

PagePictures::Picture PagePictures::over(QImage memory, QSize size)
{
    Picture picture{std::move(memory), {}};
    // Not a copy: the image writes into the memory, which nothing else shares.
    picture.image = QImage(picture.memory.bits(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32);
    return picture;
}

void PagePictures::reserve(QSize size, int count)
{
    const qsizetype bytes = qsizetype{size.width()} * size.height() * 4;
    if (bytes <= reservedBytes_) return;
    reservedBytes_ = bytes;
    collectReserved(true);
    reserved_ = std::async(std::launch::async, mapped, size, count);
}

void PagePictures::collectReserved(bool wait)
{
    if (!reserved_.valid()) return;
    if (!wait && reserved_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    for (QImage& memory : reserved_.get())
        keep(std::move(memory));
}

QImage PagePictures::spareOf(qsizetype bytes)
{
    // The smallest that is large enough; spare_ is largest first.
    auto fits = spare_.end();
    for (auto spare = spare_.begin(); spare != spare_.end() && spare->sizeInBytes() >= bytes; ++spare)
        fits = spare;
    if (fits == spare_.end()) return {};
    QImage memory = std::move(*fits);
    spare_.erase(fits);
    return memory;
}

PagePictures::Picture PagePictures::take(QSize size)
{
    const qsizetype bytes = qsizetype{size.width()} * size.height() * 4;
    collectReserved(false);
    QImage memory = spareOf(bytes);
    // Memory still being mapped for a picture this large: the rest of the mapping costs less than mapping anew.
    if (memory.isNull() && bytes <= reservedBytes_ && reserved_.valid()) {
        collectReserved(true);
        memory = spareOf(bytes);
    }
    if (memory.isNull()) memory = QImage(size, QImage::Format_RGB32);
    return over(std::move(memory), size);
}

void PagePictures::release(Picture picture)
{
    picture.image = QImage();
    keep(std::move(picture.memory));
}

void PagePictures::keep(QImage memory)
{
    const auto at = std::find_if(spare_.begin(), spare_.end(),
                                 [&](const QImage& spare) { return spare.sizeInBytes() < memory.sizeInBytes(); });
    spare_.insert(at, std::move(memory));
    if (spare_.size() > kSpares) spare_.pop_back();
}

void PagePictures::hold(int page, Picture picture)
{
    if (auto old = held_.find(page); old != held_.end()) release(std::move(old->second));
    held_[page] = std::move(picture);
}

const QImage* PagePictures::find(int page) const
{
    const auto held = held_.find(page);
    return held == held_.end() ? nullptr : &held->second.image;
}

void PagePictures::keepOnly(int first, int last)
{
    for (auto held = held_.begin(); held != held_.end();) {
        if (held->first >= first && held->first <= last) {
            ++held;
            continue;
        }
        release(std::move(held->second));
        held = held_.erase(held);
    }
}

void PagePictures::releaseAll()
{
    keepOnly(0, -1);
}

std::vector<int> PagePictures::pages() const
{
    std::vector<int> pages;
    for (const auto& held : held_)
        pages.push_back(held.first);
    return pages;
}
