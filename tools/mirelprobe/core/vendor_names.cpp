#include "vendor_names.h"

namespace mirelprobe {

namespace {

struct Vendor {
  std::uint32_t id;
  const char* name;
};

// Several vendors own more than one id: an older one, or one their Windows drivers report.
constexpr Vendor kVendors[] = {
    {0x10DE, "NVIDIA"},        {0x12D2, "NVIDIA"},     {0x1002, "AMD/ATI"},      {0x1022, "AMD/ATI"},
    {0x8086, "Intel"},         {0x8087, "Intel"},      {0x163C, "Intel"},        {0x1414, "Microsoft"},
    {0x5143, "Qualcomm"},      {0x17CB, "Qualcomm"},   {0x4D4F4351, "Qualcomm"}, {0x15AD, "VMware"},
    {0x80EE, "VirtualBox"},    {0x1AB8, "Parallels"},  {0x1AF4, "QEMU/Red Hat"}, {0x1B36, "QEMU/Red Hat"},
    {0x1234, "QEMU/Red Hat"},  {0x106B, "Apple"},      {0x13B5, "ARM"},          {0x1010, "Imagination"},
    {0x102B, "Matrox"},        {0x5333, "S3"},         {0x1039, "SiS"},          {0x1106, "VIA"},
};

}  // namespace

const char* VendorName(std::uint32_t vendorId) {
  for (const Vendor& v : kVendors) {
    if (v.id == vendorId) return v.name;
  }
  return nullptr;
}

}  // namespace mirelprobe
