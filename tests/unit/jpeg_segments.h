#pragma once
// JPEG fixtures made from real photos: a marker segment put in after SOI, and
// an XMP packet with namespaces exiv2 does not know (a phone's motion-photo tags
// and a stock agency's own).

#include <string>

namespace orvanta::testing {

// `jpeg` with the segment `marker` holding `body` right after its SOI.
inline std::string with_segment(const std::string& jpeg, unsigned char marker, const std::string& body) {
    const std::size_t length = body.size() + 2;
    const std::string segment =
        std::string("\xFF") + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// The body of an APP1 XMP segment.
inline std::string xmp_with_unknown_namespaces() {
    const std::string packet =
        R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">)"
        R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="")"
        R"( xmlns:GCamera="http://ns.google.com/photos/1.0/camera/")"
        R"( xmlns:StockAgency="http://ns.stock-agency.example/licence/1.0/")"
        R"( GCamera:MotionPhoto="1" GCamera:MotionPhotoVersion="1" StockAgency:LicenceId="SA-2291"/>)"
        R"(</rdf:RDF></x:xmpmeta><?xpacket end="w"?>)";
    return std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet;
}

}  // namespace orvanta::testing
