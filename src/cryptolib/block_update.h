// An update for one of nettle's Merkle-Damgård contexts (sha1_ctx,
// md5_ctx) that hands runs of whole blocks to a multi-block compression of
// our own and leaves the buffered bytes, the block count and the padding
// to nettle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo {

template <typename Ctx, std::size_t kBlock, void (*NettleUpdate)(Ctx*, std::size_t, const uint8_t*),
          void (*Compress)(uint32_t* state, const uint8_t* data, std::size_t blocks)>
void block_update(Ctx* ctx, std::size_t n, const uint8_t* data) {
  if (ctx->index != 0) {
    // nettle completes the buffered block; its index is then 0.
    const std::size_t fill = kBlock - ctx->index;
    if (n < fill) {
      NettleUpdate(ctx, n, data);
      return;
    }
    NettleUpdate(ctx, fill, data);
    data += fill;
    n -= fill;
  }
  const std::size_t blocks = n / kBlock;
  if (blocks > 0) {
    Compress(ctx->state, data, blocks);
    ctx->count += blocks;
    data += blocks * kBlock;
    n -= blocks * kBlock;
  }
  NettleUpdate(ctx, n, data);
}

}  // namespace zarvo
