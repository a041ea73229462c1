#pragma once
// The pictures of a preview's pages at one zoom, and the memory of the ones
// dropped, which the next pictures are drawn over. A page's picture is tens
// of megabytes at a screen's page width, which the system maps page by page
// at its first write; on a virtual machine that costs more than drawing the
// page (20 MB, 150 to 200 ms), so memory once mapped is kept for the next.

#include <QImage>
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
    std::map<int, Picture> held_;
    std::vector<QImage> spare_;  // largest first
};
