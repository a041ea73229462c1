#pragma once
// The pictures of a preview's pages at one zoom, and the memory of the ones
// dropped, which the next pictures are drawn over. A page's picture is tens
// of megabytes at a screen's page width, which the system maps page by page
// at its first write; on a virtual machine that costs more than drawing the
// page (20 MB, 150 to 200 ms), so memory once mapped is kept for the next,
// and memory for the largest pictures may be mapped ahead, on a thread of its
// own, before the first of them is asked for.

#include <QImage>
#include <future>
#include <map>
#include <vector>

class PagePictures {
public:
    // A picture's pixels and the memory they lie in, which may be larger.
    struct Picture {
        QImage memory;
        QImage image;
    };

    // A picture of memory's size over its pixels.
    static Picture over(QImage memory, QSize size);
    // Memory for count pictures of that size, mapped on a thread of its own and kept as the largest; nothing
    // when that much was already reserved.
    void reserve(QSize size, int count);
    // A picture of that size, over kept memory when some is large enough; its pixels are undefined.
    Picture take(QSize size);
    // Its memory is kept for the next picture.
    void release(Picture picture);

    void hold(int page, Picture picture);
    // The page's picture; null when it has none.
    const QImage* find(int page) const;
    // The pictures of the pages outside first..last are released.
    void keepOnly(int first, int last);
    void releaseAll();
    std::vector<int> pages() const;

private:
    void keep(QImage memory);
    // The reserved memory among the spares, once mapped; wait: even while it is being mapped.
    void collectReserved(bool wait);
    // The smallest spare of at least that many bytes, taken out; null when none is.
    QImage spareOf(qsizetype bytes);

    std::map<int, Picture> held_;
    std::vector<QImage> spare_;  // largest first
    std::future<std::vector<QImage>> reserved_;
    qsizetype reservedBytes_ = 0;
};
