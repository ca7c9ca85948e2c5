// The H.264 encoder and decoder on the Media Foundation transforms.
#include <objbase.h>
// after objbase.h
#include <codecapi.h>
#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>
#include <strmif.h>  // ICodecAPI
#include <wmcodecdsp.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>

#include "netplay/stream/colour_conversion.h"
#include "netplay/stream/video_codecs.h"

namespace netplay {
namespace {

using Microsoft::WRL::ComPtr;

constexpr LONGLONG kSecond = 10000000;  // in Media Foundation's 100 ns units

// Makes a sample holding one memory buffer, or null. The buffer's current length starts at 0, so
// whoever fills it must set the length as well.
ComPtr<IMFSample> SampleOfSize(DWORD size) {
  ComPtr<IMFSample> sample;
  ComPtr<IMFMediaBuffer> buffer;
  if (FAILED(MFCreateSample(&sample)) || FAILED(MFCreateMemoryBuffer(size, &buffer)) ||
      FAILED(sample->AddBuffer(buffer.Get()))) {
    return nullptr;
  }
  return sample;
}

// False when the transform has no ICodecAPI or refuses the value; most callers here go on
// regardless, as these settings are optional to them.
bool SetCodecVariant(IMFTransform* transform, const GUID& what, VARIANT* value) {
  ComPtr<ICodecAPI> codec;
  if (FAILED(transform->QueryInterface(IID_ICodecAPI,
                                       reinterpret_cast<void**>(codec.GetAddressOf())))) {
    return false;
  }
  return SUCCEEDED(codec->SetValue(&what, value));
}

bool SetCodecValue(IMFTransform* transform, const GUID& what, UINT32 value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = value;
  return SetCodecVariant(transform, what, &v);
}

// Switches such as the low-latency mode are booleans; a transform may refuse them as numbers.
void SetCodecFlag(IMFTransform* transform, const GUID& what) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_TRUE;
  SetCodecVariant(transform, what, &v);
}

// COM must already be started on the calling thread, otherwise the creation fails and this gives
// null.
ComPtr<IMFTransform> CreateTransform(const CLSID& id) {
  ComPtr<IMFTransform> transform;
  if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&transform)))) {
    return nullptr;
  }
  return transform;
}

void StartStreaming(IMFTransform* transform) {
  transform->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
  transform->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
}

// Takes every output the transform has ready and hands each locked buffer to take. Success
// once the transform needs more input; otherwise the failure that ended it.
template <class Take>
HRESULT Drain(IMFTransform* transform, Take take) {
  for (;;) {
    MFT_OUTPUT_STREAM_INFO info{};
    HRESULT hr = transform->GetOutputStreamInfo(0, &info);
    if (FAILED(hr)) return hr;
    MFT_OUTPUT_DATA_BUFFER output{};
    ComPtr<IMFSample> own;
    const DWORD provides =
        MFT_OUTPUT_STREAM_PROVIDES_SAMPLES | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES;
    // A transform that does not supply its own samples needs one from the caller, at least cbSize
    // bytes long. It is made anew for each output; the minimum of 1 avoids asking for an empty
    // buffer.
    if (!(info.dwFlags & provides)) {
      own = SampleOfSize(std::max<DWORD>(info.cbSize, 1));
      if (!own) return E_OUTOFMEMORY;
      output.pSample = own.Get();
    }
    DWORD status = 0;
    hr = transform->ProcessOutput(0, 1, &output, &status);
    // Events may come back even with a failed call, and the caller owns them, so they are released
    // before hr is looked at.
    if (output.pEvents) output.pEvents->Release();
    // A sample the transform made itself is ours to release.
    ComPtr<IMFSample> produced;
    // Attach takes over the reference without adding one; own already holds the reference to a
    // sample made above.
    if (output.pSample && output.pSample != own.Get()) produced.Attach(output.pSample);
    if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) return S_OK;
    // MF_E_TRANSFORM_STREAM_CHANGE leaves here too; MfDecoder::Decode answers it by choosing the
    // output type again.
    if (FAILED(hr)) return hr;
    IMFSample* sample = output.pSample;
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(sample->ConvertToContiguousBuffer(&buffer))) return E_FAIL;
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (FAILED(buffer->Lock(&bytes, nullptr, &length))) return E_FAIL;
    // The bytes are valid only until Unlock, so take has to copy or convert them before it
    // returns.
    take(sample, bytes, length);
    buffer->Unlock();
  }
}

// Both ways of encoding go through EncodeFilled and differ only in how the input buffer gets its
// NV12 picture: converted from BGRA or copied.
class MfEncoder final : public VideoEncoder {
 public:
  MfEncoder(ComPtr<IMFTransform> transform, uint32_t width, uint32_t height, uint32_t frame_rate)
      : transform_(std::move(transform)), width_(width), height_(height), frame_rate_(frame_rate) {}

  bool Encode(const uint8_t* pixels, size_t stride, bool force_keyframe, std::vector<uint8_t>* out,
              bool* keyframe) override {
    return EncodeFilled([&](BYTE* nv12) { BgraToNv12(pixels, stride, width_, height_, nv12); },
                        force_keyframe, out, keyframe);
  }

  bool EncodeNv12(const uint8_t* nv12, bool force_keyframe, std::vector<uint8_t>* out,
                  bool* keyframe) override {
    return EncodeFilled([&](BYTE* into) { std::memcpy(into, nv12, NV12Size()); }, force_keyframe,
                        out, keyframe);
  }

  // The transform takes a new mean rate while it streams.
  bool SetBitRate(uint32_t bits_per_second) override {
    return SetCodecValue(transform_.Get(), CODECAPI_AVEncCommonMeanBitRate, bits_per_second);
  }

 private:
  // One luma byte per pixel and half as many chroma bytes: 1280 x 720 takes 921600 + 460800 =
  // 1382400.
  DWORD NV12Size() const { return width_ * height_ * 3 / 2; }

  // fill writes the NV12 picture into the input sample's buffer.
  template <class Fill>
  bool EncodeFilled(Fill fill, bool force_keyframe, std::vector<uint8_t>* out, bool* keyframe) {
    out->clear();
    *keyframe = false;
    const DWORD size = NV12Size();
    ComPtr<IMFSample> sample = SampleOfSize(size);
    if (!sample) return false;
    ComPtr<IMFMediaBuffer> buffer;
    BYTE* nv12 = nullptr;
    if (FAILED(sample->GetBufferByIndex(0, &buffer)) ||
        FAILED(buffer->Lock(&nv12, nullptr, nullptr))) {
      return false;
    }
    fill(nv12);
    buffer->Unlock();
    // Without this the buffer would still count as empty, whatever was written into it.
    buffer->SetCurrentLength(size);
    // Whole 100 ns units: at 30 pictures a second the duration is 333333, and the picture with
    // index 3 starts at 999999. The index moves on even if the encoder then refuses the picture.
    const LONGLONG duration = kSecond / frame_rate_;
    sample->SetSampleTime(duration * static_cast<LONGLONG>(frame_index_++));
    sample->SetSampleDuration(duration);
    // Set before ProcessInput so that it applies to this picture. A refusal is not an error: the
    // picture is coded anyway, and *keyframe reports what really came out.
    if (force_keyframe) SetCodecValue(transform_.Get(), CODECAPI_AVEncVideoForceKeyFrame, 1);

    // Appends, because Drain may call it several times for one picture; a single clean point among
    // the outputs sets *keyframe.
    auto take = [&](IMFSample* coded, const BYTE* bytes, DWORD length) {
      out->insert(out->end(), bytes, bytes + length);
      UINT32 clean = 0;
      if (SUCCEEDED(coded->GetUINT32(MFSampleExtension_CleanPoint, &clean)) && clean) {
        *keyframe = true;
      }
    };
    HRESULT hr = transform_->ProcessInput(0, sample.Get(), 0);
    // The encoder is full until its waiting output is taken. Those bytes go into the same *out,
    // then the input is offered once more.
    if (hr == MF_E_NOTACCEPTING) {
      if (FAILED(Drain(transform_.Get(), take))) return false;
      hr = transform_->ProcessInput(0, sample.Get(), 0);
    }
    return SUCCEEDED(hr) && SUCCEEDED(Drain(transform_.Get(), take));
  }

  ComPtr<IMFTransform> transform_;
  uint32_t width_, height_, frame_rate_;
  uint64_t frame_index_ = 0;
};

// CreateMfDecoder sets the input type and then calls Start, which must succeed before the first
// Decode. The size and stride kept here describe the current output type and change whenever the
// stream's format does.
class MfDecoder final : public VideoDecoder {
 public:
  explicit MfDecoder(ComPtr<IMFTransform> transform) : transform_(std::move(transform)) {}

  bool Start() {
    if (!ChooseOutputType()) return false;
    StartStreaming(transform_.Get());
    return true;
  }

  // Picks the first NV12 output the transform offers, with its size and row stride.
  bool ChooseOutputType() {
    for (DWORD i = 0;; ++i) {
      ComPtr<IMFMediaType> type;
      // Asking past the last type on offer fails, which is what ends the loop when there is no
      // NV12 among them.
      if (FAILED(transform_->GetOutputAvailableType(0, i, &type))) return false;
      GUID subtype{};
      if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) || subtype != MFVideoFormat_NV12) continue;
      if (FAILED(transform_->SetOutputType(0, type.Get(), 0))) return false;
      UINT32 width = 0, height = 0;
      if (SUCCEEDED(MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &width, &height))) {
        width_ = width;
        height_ = height;
      }
      UINT32 stride = 0;
      // A type that names no stride is taken to have rows without padding, as wide as the picture.
      stride_ = SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) ? stride : width_;
      return true;
    }
  }

  bool Decode(const uint8_t* data, size_t size, uint32_t max_width, uint32_t max_height,
              Frame* out) override {
    ComPtr<IMFSample> sample = SampleOfSize(static_cast<DWORD>(size));
    ComPtr<IMFMediaBuffer> buffer;
    BYTE* bytes = nullptr;
    if (!sample || FAILED(sample->GetBufferByIndex(0, &buffer)) ||
        FAILED(buffer->Lock(&bytes, nullptr, nullptr))) {
      return false;
    }
    std::copy(data, data + size, bytes);
    buffer->Unlock();
    if (FAILED(buffer->SetCurrentLength(static_cast<DWORD>(size)))) return false;
    // The result is not judged yet: a refusal because output is waiting can be mended in the loop
    // below.
    HRESULT input = transform_->ProcessInput(0, sample.Get(), 0);

    bool produced = false;
    auto take = [&](IMFSample*, const BYTE* nv12, DWORD length) {
      // An output too short for its planes is passed over, leaving produced false. With a stride
      // of 1280 and a height of 720 it must hold at least 1382400 bytes.
      if (length < size_t{stride_} * height_ * 3 / 2) return;
      out->width = std::min(width_, max_width);
      out->height = std::min(height_, max_height);
      out->pixels.resize(size_t{out->width} * out->height * 4);
      if (out->width && out->height) {
        Yuv420View view;
        view.y = nv12;
        // The chroma plane follows height_ full rows of luma, so the offset uses the whole height
        // and not the cut one: 1280 * 720 = 921600.
        view.u = nv12 + size_t{stride_} * height_;
        view.v = view.u + 1;
        view.y_stride = view.uv_stride = stride_;
        view.chroma_step = 2;
        Yuv420ToBgra(view, out->width, out->height, out->pixels.data());
      }
      produced = true;
    };
    // Usually the first pass drains and breaks. After a format change the second pass collects the
    // picture under the new output type. After a refused input, the first pass makes room and
    // offers the sample again, and the second collects what it gave.
    for (int pass = 0; pass < 2; ++pass) {
      const HRESULT drained = Drain(transform_.Get(), take);
      if (drained == MF_E_TRANSFORM_STREAM_CHANGE) {
        if (!ChooseOutputType()) return false;
        continue;
      }
      if (FAILED(drained)) return false;
      if (input != MF_E_NOTACCEPTING) break;
      input = transform_->ProcessInput(0, sample.Get(), 0);
    }
    // Also false when the input was taken but no picture is ready yet, so false alone does not
    // mean that the decoder is broken.
    return produced && SUCCEEDED(input);
  }

 private:
  ComPtr<IMFTransform> transform_;
  uint32_t width_ = 0, height_ = 0, stride_ = 0;
};

// Leaves out size and rate. The decoder's input type is used just so, since the H.264 stream
// carries its own size; the encoder adds them with SetPictureFormat.
ComPtr<IMFMediaType> VideoType(const GUID& subtype) {
  ComPtr<IMFMediaType> type;
  if (FAILED(MFCreateMediaType(&type))) return nullptr;
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, subtype);
  type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  return type;
}

void SetPictureFormat(IMFMediaType* type, uint32_t width, uint32_t height, uint32_t frame_rate) {
  MFSetAttributeSize(type, MF_MT_FRAME_SIZE, width, height);
  MFSetAttributeRatio(type, MF_MT_FRAME_RATE, frame_rate, 1);
  MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
}

}  // namespace

std::unique_ptr<VideoEncoder> CreateMfEncoder(uint32_t width, uint32_t height, uint32_t frame_rate,
                                              uint32_t bit_rate) {
  // NV12 shares one chroma pair among 2 x 2 pixels, hence the even sizes. A zero rate would divide
  // by zero in EncodeFilled.
  if (width == 0 || height == 0 || width % 2 || height % 2 || frame_rate == 0) return nullptr;
  ComPtr<IMFTransform> transform = CreateTransform(CLSID_CMSH264EncoderMFT);
  if (!transform) return nullptr;
  // The output type first: the encoder offers its inputs only once it knows the output.
  ComPtr<IMFMediaType> output = VideoType(MFVideoFormat_H264);
  ComPtr<IMFMediaType> input = VideoType(MFVideoFormat_NV12);
  if (!output || !input) return nullptr;
  output->SetUINT32(MF_MT_AVG_BITRATE, bit_rate);
  output->SetUINT32(MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Base);
  SetPictureFormat(output.Get(), width, height, frame_rate);
  SetPictureFormat(input.Get(), width, height, frame_rate);
  const HRESULT output_set = transform->SetOutputType(0, output.Get(), 0);
  const HRESULT input_set = transform->SetInputType(0, input.Get(), 0);
  SetCodecFlag(transform.Get(), CODECAPI_AVLowLatencyMode);
  // A keyframe at least every four seconds' worth of pictures: 120 at a rate of 30. An encoder
  // that refuses this or the low-latency mode is still used.
  SetCodecValue(transform.Get(), CODECAPI_AVEncMPVGOPSize, 4 * frame_rate);
  StartStreaming(transform.Get());
  // The two results are judged only here; null makes CreateEncoder turn to x264.
  if (FAILED(output_set) || FAILED(input_set)) return nullptr;
  return std::make_unique<MfEncoder>(std::move(transform), width, height, frame_rate);
}

std::unique_ptr<VideoDecoder> CreateMfDecoder() {
  ComPtr<IMFTransform> transform = CreateTransform(CLSID_CMSH264DecoderMFT);
  if (!transform) return nullptr;
  SetCodecFlag(transform.Get(), CODECAPI_AVLowLatencyMode);
  ComPtr<IMFMediaType> input = VideoType(MFVideoFormat_H264);
  if (!input || FAILED(transform->SetInputType(0, input.Get(), 0))) return nullptr;
  auto decoder = std::make_unique<MfDecoder>(std::move(transform));
  // With no usable NV12 output the decoder is dropped, and CreateDecoder turns to libavcodec.
  if (!decoder->Start()) return nullptr;
  return decoder;
}

}  // namespace netplay
