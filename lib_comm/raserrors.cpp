// Descriptions of the dial-up service's error numbers 600-753, as the dial-up layer answers them.
#include "lib_comm/ras.h"

namespace {

constexpr int FirstCode = 600;

constexpr const char* Texts[] = {
    " An operation is pending. ", // 600
    " The port handle is invalid. ",
    " The port is already open. ",
    " The caller's buffer is too small. ",
    " Wrong information was specified. ",
    " Cannot set the port information. ", // 605
    " The port is not connected. ",
    " The event is invalid. ",
    " The device does not exist. ",
    " The device type does not exist. ",
    " The buffer is invalid. ", // 610
    " The route is not available. ",
    " The route is not allocated. ",
    " An invalid compression was specified. ",
    " There are not enough buffers available. ",
    " The port was not found. ", // 615
    " An asynchronous request is pending. ",
    " The port or device is already disconnecting. ",
    " The port is not open. ",
    " The port is disconnected. ",
    " There are no endpoints. ", // 620
    " Cannot open the phone book file. ",
    " Cannot load the phone book file. ",
    " Cannot find the phone book entry. ",
    " Cannot write the phone book file. ",
    " Invalid information found in the phone book file. ", // 625
    " Cannot load a string. ",
    " Cannot find the key. ",
    " The port was disconnected. ",
    " The port was disconnected by the remote machine. ",
    " The port was disconnected due to hardware failure. ", // 630
    " The port was disconnected by the user. ",
    " The structure size is incorrect. ",
    " The port is already in use or is not configured for dialing out. ",
    " Your computer could not be registered on the remote network. ",
    " Unknown error. ", // 635
    " The wrong device is attached to the port. ",
    " The string could not be converted. ",
    " The request has timed out. ",
    " No asynchronous network is available. ",
    " A NetBIOS error has occurred. ", // 640
    " The server cannot allocate NetBIOS resources needed to support the client. ",
    " One of your NetBIOS names is already registered on the remote network. ",
    " A network adapter at the server failed. ",
    " You will not receive network message popups. ",
    " Internal authentication error. ", // 645
    " The account is not permitted to log on at this time of day. ",
    " The account is disabled. ",
    " The password has expired. ",
    " The account does not have remote access permission. ",
    " The remote access server is not responding. ", // 650
    " Your modem (or other connecting device) has reported an error. ",
    " There was an unrecognized response from the device. ",
    " A macro required by the device was not found in the device information file section. ",
    " A command or response in the device information file section refers to an undefined macro. ",
    " The message macro was not found in the device information file section. ", // 655
    " The default-off macro in the device information file section contains an undefined macro. ",
    " The device information file could not be opened. ",
    " The device name in the device information file is too long. ",
    " The media information file refers to an unknown device name. ",
    " The device information file contains no responses for the command. ", // 660
    " The device information file is missing a command. ",
    " Attempted to set a macro not listed in the device information file section. ",
    " The media information file refers to an unknown device type. ",
    " Cannot allocate memory. ",
    " The port is not configured for remote access. ", // 665
    " Your modem (or other connecting device) is not functioning. ",
    " Cannot read the media information file. ",
    " The connection dropped. ",
    " The usage parameter in the media information file is invalid. ",
    " Cannot read the section name from the media information file. ", // 670
    " Cannot read the device type from the media information file. ",
    " Cannot read the device name from the media information file. ",
    " Cannot read the usage from the media information file. ",
    " Cannot read the maximum connection rate from the media information file. ",
    " Cannot read the maximum carrier rate from the media information file. ", // 675
    " The line is busy. ",
    " A person answered instead of a modem. ",
    " There is no answer. ",
    " Cannot detect the carrier. ",
    " There is no dial tone. ", // 680
    " General error reported by the device. ",
    " Error writing the section name. ",
    " Error writing the device type. ",
    " Error writing the device name. ",
    " Error writing the maximum connection rate. ", // 685
    " Error writing the maximum carrier rate. ",
    " Error writing the usage. ",
    " Error writing the default-off. ",
    " Error reading the default-off. ",
    " The media information file is empty. ", // 690
    "Access denied because username and/or password is invalid on the domain. ",
    " Hardware failure in port or attached device. ",
    " The macro is not a binary macro. ",
    " The device control block was not found. ",
    " The state machines are not started. ", // 695
    " The state machines are already started. ",
    " The response looping did not complete. ",
    " A response keyname in the device information file is not in the expected format. ",
    " The device response caused buffer overflow. ",
    " The expanded command in the device information file is too long. ", // 700
    " The device moved to a connection rate not supported by the COM driver. ",
    " A device response was received when none was expected. ",
    " The connection needs information from you, but the application does not allow user interaction. ",
    " The callback number is invalid. ",
    " The authorization state is invalid. ", // 705
    " Error writing the initial connection rate. ",
    " There was an error related to the X.25 protocol. ",
    " The account has expired. ",
    " Error changing the password on the domain. ",
    " Serial overrun errors were detected while communicating with the modem. ", // 710
    " The remote access connection manager could not start. ",
    " The two-way port is initializing. ",
    " No active ISDN lines are available. ",
    " No ISDN channels are available to make the call. ",
    " Too many errors occurred because of poor phone line quality. ", // 715
    " The remote access IP configuration is unusable. ",
    " No IP addresses are available in the static pool of remote access IP addresses. ",
    " The connection timed out waiting for a valid response from the remote computer. ",
    " The connection was terminated by the remote computer. ",
    " No PPP control protocols are configured. ", // 720
    " The remote computer did not respond. ",
    " Invalid data was received from the remote computer. ",
    " The phone number, including prefix and suffix, is too long. ",
    " The IPX protocol cannot dial out on the port because the computer is an IPX router. ",
    " The IPX protocol cannot dial in on the port because the IPX router is not installed. ", // 725
    " The IPX protocol cannot be used for dialing out on more than one port at a time. ",
    " Cannot access the TCP/IP configuration. ",
    " The system cannot find an IP adapter. ",
    " SLIP cannot be used unless the IP protocol is installed. ",
    " Computer registration is not complete. ", // 730
    " The protocol is not configured. ",
    " Your computer and the remote computer could not agree on PPP control protocols. ",
    " Your computer and the remote computer could not agree on PPP control protocols. ",
    " The PPP link control protocol was terminated. ",
    " The requested address was rejected by the server. ", // 735
    " The remote computer terminated the control protocol. ",
    " Loopback was detected. ",
    " The server did not assign an address. ",
    " The authentication protocol required by the remote server cannot use the stored password. ",
    " An invalid dialing rule was detected. ", // 740
    " The local computer does not support the required data encryption type. ",
    " The remote computer does not support the required data encryption type. ",
    " The remote computer requires data encryption. ",
    " The system cannot use the IPX network number assigned by the remote computer. ",
    " The smart-media module is invalid. ", // 745
    " The smart-media module is not initialized. ",
    " There is no network address for the port. ",
    " The smart-media module timed out. ",
    " The phone number is invalid. ",
    " The module is the wrong one for the operation. ", // 750
    " The callback number contains an invalid character. ",
    " A syntax error was encountered while processing a script. ",
    " The connection could not be disconnected because it was created by the multi-protocol router. ",
};

static_assert(sizeof Texts / sizeof Texts[0] == 154, "one text for each code 600-753");

} // namespace

const char* rasErrorText(int code) {
    if (code < FirstCode || code >= FirstCode + static_cast<int>(sizeof Texts / sizeof Texts[0])) return "";
    return Texts[code - FirstCode];
}
