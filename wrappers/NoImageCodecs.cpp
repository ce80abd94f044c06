// The PNG and JPEG functions JUCE's image loaders call, for the plug-in formats only.
//
// Debian's JUCE carries no codecs of its own: juce_graphics reads and writes PNG and JPEG
// through the system's libpng and libjpeg, so every binary built on JUCE would load both.
// Nadrel draws no image files (its faces, icons and meters are fonts and paths), so the
// plug-in formats link these stand-ins instead: JUCE's loaders find no decoder and give back
// an empty image, the PNG writer reports failure, the JPEG writer writes nothing (JUCE's
// writer reports no errors at all). JUCE still recognises a PNG or JPEG by its first bytes,
// without any of these. Programs that do write pictures (tools/) link the real libraries.

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <png.h>

//==============================================================================
// PNG: no read or write structure is ever created, so JUCE stops before any other call.
extern "C"
{
png_structp png_create_read_struct (png_const_charp, png_voidp, png_error_ptr, png_error_ptr)
{
    return nullptr;
}

png_structp png_create_write_struct (png_const_charp, png_voidp, png_error_ptr, png_error_ptr)
{
    return nullptr;
}

png_infop png_create_info_struct (png_const_structrp)
{
    return nullptr;
}

void png_destroy_read_struct (png_structpp, png_infopp, png_infopp) {}
void png_destroy_write_struct (png_structpp, png_infopp) {}

png_uint_32 png_get_IHDR (png_const_structrp, png_const_inforp, png_uint_32*, png_uint_32*, int*, int*, int*, int*, int*)
{
    return 0;
}

png_voidp png_get_io_ptr (png_const_structrp)
{
    return nullptr;
}

png_uint_32 png_get_tRNS (png_const_structrp, png_inforp, png_bytep*, int*, png_color_16p*)
{
    return 0;
}

png_uint_32 png_get_valid (png_const_structrp, png_const_inforp, png_uint_32)
{
    return 0;
}

jmp_buf* png_set_longjmp_fn (png_structrp, png_longjmp_ptr, size_t)
{
    return nullptr;
}

void png_read_end (png_structrp, png_inforp) {}
void png_read_image (png_structrp, png_bytepp) {}
void png_read_info (png_structrp, png_inforp) {}
void png_set_IHDR (png_const_structrp, png_inforp, png_uint_32, png_uint_32, int, int, int, int, int) {}
void png_set_add_alpha (png_structrp, png_uint_32, int) {}
void png_set_error_fn (png_structrp, png_voidp, png_error_ptr, png_error_ptr) {}
void png_set_expand (png_structrp) {}
void png_set_gray_to_rgb (png_structrp) {}
void png_set_packing (png_structrp) {}
void png_set_read_fn (png_structrp, png_voidp, png_rw_ptr) {}
void png_set_sBIT (png_const_structrp, png_inforp, png_const_color_8p) {}
void png_set_shift (png_structrp, png_const_color_8p) {}
void png_set_strip_16 (png_structrp) {}
void png_set_write_fn (png_structrp, png_voidp, png_rw_ptr, png_flush_ptr) {}
void png_write_end (png_structrp, png_inforp) {}
void png_write_info (png_structrp, png_const_inforp) {}
void png_write_rows (png_structrp, png_bytepp, png_uint_32) {}
}

//==============================================================================
// JPEG: JUCE allocates through the object's memory manager right after creating it, so the
// objects get a small one; reading a header then fails through JUCE's own error handler.
namespace
{
struct MemoryPool
{
    jpeg_memory_mgr manager {}; // first, so the pool is found from cinfo->mem
    std::vector<void*> blocks;

    void* allocate (size_t size)
    {
        auto* block = std::calloc (1, size);
        if (block != nullptr)
            blocks.push_back (block);
        return block;
    }

    ~MemoryPool()
    {
        for (auto* block : blocks)
            std::free (block);
    }
};

MemoryPool& poolOf (j_common_ptr cinfo)
{
    return *reinterpret_cast<MemoryPool*> (cinfo->mem);
}

void* allocateSmall (j_common_ptr cinfo, int, size_t size)
{
    return poolOf (cinfo).allocate (size);
}

JSAMPARRAY allocateRows (j_common_ptr cinfo, int, JDIMENSION samplesPerRow, JDIMENSION rows)
{
    auto& pool = poolOf (cinfo);
    auto* array = static_cast<JSAMPARRAY> (pool.allocate (sizeof (JSAMPROW) * rows));
    for (JDIMENSION row = 0; array != nullptr && row < rows; ++row)
        array[row] = static_cast<JSAMPROW> (pool.allocate (samplesPerRow));
    return array;
}

// What libjpeg's create functions keep from the caller: the error manager and client data.
template <typename Object>
void createObject (Object* cinfo, size_t size)
{
    auto* errors = cinfo->err;
    auto* clientData = cinfo->client_data;
    std::memset (static_cast<void*> (cinfo), 0, size);
    cinfo->err = errors;
    cinfo->client_data = clientData;

    auto* pool = new (std::nothrow) MemoryPool();
    if (pool != nullptr)
    {
        pool->manager.alloc_small = allocateSmall;
        pool->manager.alloc_large = allocateSmall;
        pool->manager.alloc_sarray = allocateRows;
    }
    cinfo->mem = pool != nullptr ? &pool->manager : nullptr;
}

template <typename Object>
void destroyObject (Object* cinfo)
{
    delete reinterpret_cast<MemoryPool*> (cinfo->mem);
    cinfo->mem = nullptr;
}
} // namespace

extern "C"
{
void jpeg_CreateDecompress (j_decompress_ptr cinfo, int, size_t structsize)
{
    createObject (cinfo, structsize);
}

void jpeg_CreateCompress (j_compress_ptr cinfo, int, size_t structsize)
{
    createObject (cinfo, structsize);
}

void jpeg_destroy_decompress (j_decompress_ptr cinfo)
{
    destroyObject (cinfo);
}

void jpeg_destroy_compress (j_compress_ptr cinfo)
{
    destroyObject (cinfo);
}

int jpeg_read_header (j_decompress_ptr cinfo, boolean)
{
    if (cinfo->err != nullptr && cinfo->err->error_exit != nullptr)
        cinfo->err->error_exit (reinterpret_cast<j_common_ptr> (cinfo));
    return JPEG_SUSPENDED;
}

void jpeg_calc_output_dimensions (j_decompress_ptr) {}

boolean jpeg_start_decompress (j_decompress_ptr)
{
    return FALSE;
}

JDIMENSION jpeg_read_scanlines (j_decompress_ptr, JSAMPARRAY, JDIMENSION)
{
    return 0;
}

boolean jpeg_finish_decompress (j_decompress_ptr)
{
    return FALSE;
}

boolean jpeg_resync_to_restart (j_decompress_ptr, int)
{
    return FALSE;
}

void jpeg_set_defaults (j_compress_ptr) {}
void jpeg_set_quality (j_compress_ptr, int, boolean) {}
void jpeg_start_compress (j_compress_ptr, boolean) {}

// Counts the lines as taken, so JUCE's writing loop ends.
JDIMENSION jpeg_write_scanlines (j_compress_ptr cinfo, JSAMPARRAY, JDIMENSION lines)
{
    cinfo->next_scanline += lines;
    return lines;
}

void jpeg_finish_compress (j_compress_ptr) {}
}
