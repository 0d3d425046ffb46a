// Generated once from the error table; edit here, the table is part of what the server expects.
#include "lib_base/fserror_table.h"

const HostFECode kHostToFE[kHostToFECount] = {
    {-8, 589}, {-7, 584}, {-6, 586}, {-5, 585}, {-4, 588}, {-3, 587}, {-2, 583}, {-1, -1}, {0, 0}, {1, 222},
    {2, 161}, {3, 430}, {4, 548}, {5, 13}, {6, 228}, {7, 31}, {8, 399}, {9, 198}, {10, 42}, {11, 44},
    {12, 193}, {13, 204}, {14, 421}, {15, 210}, {16, 107}, {17, 159}, {18, 360}, {19, 579}, {20, 59},
    {21, 407}, {22, 36}, {23, 106}, {24, 47}, {25, 481}, {26, 398}, {27, 480}, {28, 419}, {29, 578},
    {30, 453}, {31, 170}, {32, 516}, {33, 313}, {34, 580}, {36, 514}, {38, 176}, {39, 175}, {41, 118},
    {50, 411}, {51, 461}, {52, 137}, {53, 51}, {54, 345}, {55, 113}, {56, 541}, {57, 19}, {58, 50}, {59, 561},
    {60, 56}, {61, 447}, {62, 371}, {63, 438}, {64, 343}, {65, 344}, {66, 38}, {67, 49}, {68, 547}, {69, 553},
    {70, 515}, {71, 463}, {72, 455}, {80, 159}, {82, 79}, {83, 156}, {84, 420}, {85, 24}, {86, 253},
    {87, 252}, {88, 342}, {89, 365}, {100, 552}, {101, 153}, {102, 483}, {103, 551}, {104, 197}, {105, 485},
    {106, 487}, {107, 123}, {108, 135}, {109, 66}, {110, 416}, {111, 67}, {112, 125}, {113, 362}, {114, 280},
    {117, 200}, {118, 284}, {119, 41}, {120, 71}, {121, 486}, {122, 188}, {123, 248}, {124, 236}, {125, 387},
    {126, 335}, {127, 450}, {128, 572}, {129, 88}, {130, 120}, {131, 339}, {132, 482}, {133, 294}, {134, 295},
    {135, 298}, {136, 402}, {137, 410}, {138, 300}, {139, 531}, {140, 301}, {141, 530}, {142, 70}, {143, 477},
    {144, 119}, {145, 118}, {146, 296}, {147, 293}, {148, 429}, {149, 297}, {150, 536}, {151, 216},
    {152, 546}, {153, 237}, {154, 305}, {155, 555}, {156, 519}, {157, 122}, {158, 403}, {159, 57}, {160, 35},
    {161, 52}, {162, 518}, {164, 325}, {167, 312}, {170, 69}, {173, 74}, {174, 33}, {180, 265}, {182, 250},
    {183, 25}, {186, 220}, {187, 484}, {188, 278}, {189, 277}, {190, 246}, {191, 218}, {192, 154}, {193, 43},
    {194, 299}, {195, 245}, {196, 139}, {197, 291}, {198, 264}, {199, 34}, {200, 472}, {201, 460}, {202, 187},
    {203, 147}, {205, 370}, {206, 163}, {207, 471}, {208, 333}, {209, 275}, {210, 538}, {212, 314},
    {214, 545}, {215, 340}, {230, 53}, {231, 431}, {232, 349}, {233, 434}, {234, 336}, {240, 571}, {254, 213},
    {255, 142}, {259, 361}, {266, 76}, {267, 121}, {275, 144}, {276, 141}, {277, 143}, {278, 212}, {282, 145},
    {288, 406}, {298, 549}, {299, 424}, {317, 338}, {487, 196}, {534, 32}, {535, 432}, {536, 433}, {994, 140},
    {995, 418}, {996, 289}, {997, 290}, {998, 389}, {999, 535}, {1001, 528}, {1002, 242}, {1003, 72},
    {1004, 221}, {1005, 568}, {1006, 160}, {1007, 169}, {1008, 382}, {1009, 62}, {1010, 63}, {1011, 84},
    {1012, 85}, {1013, 86}, {1014, 459}, {1015, 457}, {1016, 458}, {1017, 408}, {1018, 303}, {1019, 353},
    {1020, 304}, {1021, 87}, {1022, 412}, {1051, 111}, {1052, 269}, {1053, 506}, {1054, 503}, {1055, 494},
    {1056, 492}, {1057, 268}, {1058, 497}, {1059, 90}, {1060, 498}, {1061, 493}, {1062, 504}, {1063, 157},
    {1064, 152}, {1065, 108}, {1066, 507}, {1067, 451}, {1068, 496}, {1069, 500}, {1070, 508}, {1071, 270},
    {1072, 501}, {1073, 499}, {1074, 28}, {1075, 495}, {1076, 65}, {1077, 502}, {1078, 138}, {1079, 117},
    {1100, 146}, {1101, 162}, {1102, 64}, {1103, 513}, {1104, 350}, {1105, 425}, {1106, 199}, {1107, 116},
    {1108, 559}, {1109, 560}, {1110, 326}, {1111, 68}, {1112, 358}, {1113, 385}, {1114, 129}, {1115, 517},
    {1116, 369}, {1117, 288}, {1118, 488}, {1119, 292}, {1120, 337}, {1121, 105}, {1122, 165}, {1123, 166},
    {1124, 167}, {1125, 164}, {1126, 127}, {1127, 126}, {1128, 128}, {1129, 148}, {1130, 401}, {1131, 437},
    {1132, 324}, {1140, 511}, {1141, 510}, {1142, 543}, {1150, 415}, {1151, 30}, {1152, 520}, {1153, 473},
    {1154, 206}, {1155, 347}, {1156, 110}, {1157, 130}, {1164, 815}, {1165, 816}, {1166, 817}, {1167, 818},
    {1200, 39}, {1201, 102}, {1202, 114}, {1203, 363}, {1204, 55}, {1205, 80}, {1206, 54}, {1207, 397},
    {1208, 155}, {1209, 224}, {1210, 202}, {1211, 217}, {1212, 207}, {1213, 271}, {1214, 249}, {1215, 272},
    {1216, 254}, {1217, 244}, {1218, 243}, {1219, 509}, {1220, 462}, {1221, 136}, {1222, 364}, {1223, 75},
    {1224, 570}, {1225, 101}, {1226, 173}, {1227, 20}, {1228, 21}, {1229, 100}, {1230, 98}, {1231, 346},
    {1232, 180}, {1233, 452}, {1234, 436}, {1235, 464}, {1236, 97}, {1237, 469}, {1238, 99}, {1239, 316},
    {1240, 317}, {1241, 186}, {1242, 27}, {1243, 505}, {1244, 394}, {1245, 404}, {1246, 103}, {1247, 26},
    {1248, 359}, {1300, 393}, {1301, 521}, {1302, 366}, {1303, 311}, {1304, 414}, {1305, 566}, {1306, 470},
    {1307, 251}, {1308, 256}, {1309, 351}, {1310, 82}, {1311, 356}, {1312, 375}, {1313, 378}, {1314, 449},
    {1315, 194}, {1316, 569}, {1317, 379}, {1318, 174}, {1319, 374}, {1320, 328}, {1321, 330}, {1322, 306},
    {1323, 581}, {1324, 184}, {1325, 428}, {1326, 318}, {1327, 17}, {1328, 238}, {1329, 287}, {1330, 426},
    {1331, 14}, {1332, 391}, {1333, 544}, {1334, 323}, {1335, 279}, {1336, 195}, {1337, 274}, {1338, 263},
    {1340, 46}, {1341, 489}, {1342, 491}, {1343, 232}, {1344, 23}, {1345, 223}, {1346, 45}, {1347, 83},
    {1348, 61}, {1349, 58}, {1350, 368}, {1351, 81}, {1352, 267}, {1353, 209}, {1354, 208}, {1355, 373},
    {1356, 132}, {1357, 133}, {1358, 189}, {1359, 191}, {1360, 171}, {1361, 37}, {1362, 405}, {1363, 321},
    {1364, 377}, {1365, 48}, {1366, 320}, {1367, 239}, {1368, 78}, {1369, 476}, {1370, 475}, {1371, 522},
    {1372, 523}, {1373, 524}, {1374, 331}, {1375, 540}, {1376, 372}, {1377, 329}, {1378, 327}, {1379, 22},
    {1380, 319}, {1381, 550}, {1382, 479}, {1383, 190}, {1384, 542}, {1385, 322}, {1386, 413}, {1387, 376},
    {1388, 240}, {1389, 554}, {1390, 310}, {1391, 352}, {1392, 158}, {1393, 124}, {1394, 386}, {1395, 308},
    {1400, 285}, {1401, 241}, {1402, 203}, {1403, 192}, {1404, 230}, {1405, 211}, {1406, 539}, {1407, 77},
    {1408, 575}, {1409, 181}, {1410, 91}, {1411, 92}, {1412, 93}, {1413, 233}, {1414, 231}, {1415, 448},
    {1416, 309}, {1417, 388}, {1418, 94}, {1419, 182}, {1420, 574}, {1421, 104}, {1422, 201}, {1423, 573},
    {1424, 214}, {1425, 109}, {1426, 229}, {1427, 219}, {1428, 177}, {1429, 172}, {1430, 302}, {1431, 178},
    {1432, 235}, {1433, 512}, {1434, 307}, {1435, 112}, {1436, 89}, {1437, 380}, {1438, 247}, {1439, 276},
    {1440, 478}, {1442, 395}, {1443, 225}, {1444, 281}, {1445, 390}, {1446, 435}, {1447, 367}, {1448, 262},
    {1449, 273}, {1450, 381}, {1451, 392}, {1452, 422}, {1453, 577}, {1454, 423}, {1455, 96}, {1456, 332},
    {1457, 234}, {1458, 179}, {1500, 151}, {1501, 149}, {1502, 315}, {1503, 150}, {1700, 625}, {1701, 671},
    {1702, 617}, {1703, 651}, {1704, 624}, {1705, 626}, {1706, 619}, {1707, 621}, {1708, 635}, {1709, 628},
    {1710, 646}, {1711, 596}, {1712, 658}, {1713, 595}, {1714, 641}, {1715, 642}, {1716, 664}, {1717, 663},
    {1718, 632}, {1719, 640}, {1720, 604}, {1721, 647}, {1722, 656}, {1723, 655}, {1724, 622}, {1725, 633},
    {1726, 600}, {1727, 601}, {1728, 649}, {1730, 667}, {1732, 668}, {1733, 627}, {1734, 618}, {1735, 636},
    {1736, 620}, {1737, 666}, {1739, 670}, {1740, 606}, {1741, 661}, {1742, 630}, {1743, 657}, {1744, 650},
    {1745, 648}, {1746, 597}, {1747, 660}, {1748, 659}, {1749, 616}, {1750, 662}, {1751, 11}, {1752, 10},
    {1753, 12}, {1755, 613}, {1756, 629}, {1757, 638}, {1758, 643}, {1759, 614}, {1760, 607}, {1761, 608},
    {1762, 631}, {1764, 603}, {1765, 634}, {1766, 615}, {1767, 672}, {1768, 594}, {1769, 609}, {1770, 611},
    {1771, 610}, {1772, 679}, {1773, 682}, {1774, 683}, {1775, 687}, {1777, 684}, {1778, 686}, {1779, 681},
    {1780, 680}, {1781, 675}, {1782, 674}, {1783, 673}, {1784, 283}, {1785, 567}, {1786, 383}, {1787, 384},
    {1788, 557}, {1789, 558}, {1790, 556}, {1791, 602}, {1792, 341}, {1793, 15}, {1794, 456}, {1795, 444},
    {1796, 562}, {1797, 565}, {1798, 564}, {1799, 266}, {1800, 261}, {1801, 259}, {1802, 442}, {1803, 258},
    {1804, 205}, {1805, 215}, {1806, 637}, {1807, 354}, {1808, 357}, {1809, 355}, {1810, 134}, {1811, 490},
    {1812, 465}, {1813, 468}, {1814, 467}, {1815, 466}, {1816, 400}, {1818, 599}, {1819, 598}, {1820, 605},
    {1821, 665}, {1822, 639}, {1823, 645}, {1824, 669}, {1825, 652}, {1826, 644}, {1827, 676}, {1828, 688},
    {1829, 690}, {1830, 677}, {1831, 678}, {1832, 689}, {1898, 612}, {1899, 9}, {1900, 623}, {1901, 282},
    {1902, 226}, {1903, 227}, {1904, 29}, {1905, 443}, {1906, 260}, {1907, 427}, {1908, 131}, {1909, 16},
    {1910, 592}, {1911, 591}, {1912, 593}, {1913, 653}, {2000, 255}, {2001, 40}, {2002, 286}, {2003, 334},
    {2004, 537}, {2005, 95}, {2202, 60}, {2250, 396}, {2401, 417}, {2402, 18}, {2404, 115}, {3000, 563},
    {3001, 445}, {3002, 527}, {3003, 526}, {3004, 525}, {3005, 441}, {3006, 439}, {3007, 257}, {3008, 440},
    {3009, 446}, {3010, 533}, {3011, 534}, {4000, 576}, {4001, 73}, {4002, 529}, {4003, 185}, {4004, 168},
    {4005, 454}, {4006, 474}, {6118, 348},
};

// Index: FE code + 1 (so -1 is entry 0); null marks an unused code.
const char* const kFEText[kFETextCount] = {
    "Operation failed or undefined error", // -1
    "Operation sucess", // 0
    nullptr, // 1
    "Unix : File/directory not found", // 2
    nullptr, // 3
    "Unix : filedes is bad.", // 4
    "Unix : The server's file system reported an error.", // 5
    "Unix : Bad address.", // 6
    "Unix : The server's file system reported an error.", // 7
    "Unix : The server's file system reported an error.", // 8
    "Win : The remote procedure call failed with error 1899.", // 9
    "Win : The remote procedure call failed with error 1752.", // 10
    "Win : The remote procedure call failed with error 1751.", // 11
    "Win : The remote procedure call failed with error 1753.", // 12
    "Access is denied.", // 13
    "Win : Logon failure: account currently disabled.", // 14
    "Win : The remote procedure call failed with error 1793.", // 15
    "Win : The remote procedure call failed with error 1909.", // 16
    "Win : Logon failure: user account restriction.", // 17
    "Win : Active connections still exist.", // 18
    "Win : A network adapter hardware error occurred.", // 19
    "Win : The network transport endpoint already has an address associated with it.", // 20
    "Win : An address has not yet been associated with the network endpoint.", // 21
    "Win : The specified local group already exists.", // 22
    "Win : No more memory is available for security information updates.", // 23
    "Win : The local device name is already in use.", // 24
    "Win : Cannot create a file when that file already exists.", // 25
    "Win : An attempt was made to perform an initialization operation when initialization has already been completed.", // 26
    "Win : The service is already registered.", // 27
    "Win : The service control manager reported error 1074.", // 28
    "Win : The remote procedure call failed with error 1904.", // 29
    "Win : The specified program is not a Windows or MS-DOS program.", // 30
    "Win : The storage control blocks were destroyed.", // 31
    "Win : The arithmetic result exceeded 32 bits.", // 32
    "Win : The file system does not support atomic changes to the lock type.", // 33
    "Win : The operating system cannot run this application program.", // 34
    "Win : One or more arguments are not correct.", // 35
    "Win : The device does not recognize the command.", // 36
    "Win : A security descriptor is not in the right format.", // 37
    "Win : The network resource type is not correct.", // 38
    "Win : The specified device name is invalid.", // 39
    "Win : The graphics or colour management system reported error 2001.", // 40
    "Win : The system does not support the command requested.", // 41
    "Win : The environment is incorrect.", // 42
    "Win : The program is not a valid application.", // 43
    "Win : An attempt was made to load a program with an incorrect format.", // 44
    "Win : Either a required impersonation level was not provided, or the provided impersonation level is invalid.", // 45
    "Win : The inherited access control list or access control entry could not be built.", // 46
    "Win : The program issued a command but the command length is incorrect.", // 47
    "Win : The logon session is not in a state that is consistent with the requested operation.", // 48
    "Win : The network name cannot be found.", // 49
    "Win : The specified server cannot perform the requested operation.", // 50
    "Win : The network path was not found.", // 51
    "Win: The specified path name is invalid.\nLinux: Pathname refers to a directory and the access requested involved writing.", // 52
    "Win : The pipe state is invalid.", // 53
    "Win : The network connection profile is corrupted.", // 54
    "Win : The specified network provider name is invalid.", // 55
    "Win : The remote adapter is not compatible.", // 56
    "Win : The address for the thread ID is not correct.", // 57
    "Win : The type of the token is inappropriate for its attempted use.", // 58
    "Win : The system cannot find the device specified.", // 59
    "Win : The specified user name is invalid.", // 60
    "Win : The validation information class requested was invalid.", // 61
    "Win : The configuration registry database is corrupt.", // 62
    "Win : The configuration registry key is invalid.", // 63
    "Win : The beginning of the tape or a partition was encountered.", // 64
    "Win : The service control manager reported error 1076.", // 65
    "Win : The pipe has been ended.", // 66
    "Win : The file name is too long.", // 67
    "Win : The I/O bus was reset.", // 68
    "Win : The requested resource is in use.", // 69
    "Win : The system cannot perform a JOIN or SUBST at this time.", // 70
    "Win : This function is not supported on this system.", // 71
    "Win : Cannot complete this function.", // 72
    "Win : The WINS service reported error 4001.", // 73
    "Win : A lock request was not outstanding for the supplied cancel region.", // 74
    "Win : The operation was canceled by the user.", // 75
    "Win : The copy functions cannot be used.", // 76
    "Win : Cannot find window class.", // 77
    "Win : Unable to impersonate using a named pipe until data has been read from that pipe.", // 78
    "Win : The directory or file cannot be created.", // 79
    "Win : Unable to open the network connection profile.", // 80
    "Win : Configuration information could not be read from the domain controller.", // 81
    "Win : The group may not be disabled.", // 82
    "Win : Cannot open an anonymous level security token.", // 83
    "Win : The configuration registry key could not be opened.", // 84
    "Win : The configuration registry key could not be read.", // 85
    "Win : The configuration registry key could not be written.", // 86
    "Win : Cannot create a stable subkey under a volatile parent key.", // 87
    "Win : The application cannot be run in this mode.", // 88
    "Win : Invalid LB_SETCOUNT sent to a list box without the no-data style.", // 89
    "Win : The service control manager reported error 1059.", // 90
    "Win : Class already exists.", // 91
    "Win : Class does not exist.", // 92
    "Win : Class still has open windows.", // 93
    "Win : Thread does not have a clipboard open.", // 94
    "Win : The graphics or colour management system reported error 2005.", // 95
    "Win : The paging file is too small for this operation to complete.", // 96
    "Win : The network connection was aborted by the local system.", // 97
    "Win : An invalid operation was attempted on an active network connection.", // 98
    "Win : A connection to the server could not be made because the limit on the number of concurrent connections for this account has been reached.", // 99
    "Win : An operation was attempted on a nonexistent network connection.", // 100
    "Win : The remote computer refused the network connection.", // 101
    "Win : The device is not currently connected but it is a remembered connection.", // 102
    "Win : Continue with work in progress.", // 103
    "Win : Control ID not found.", // 104
    "Win : A serial I/O operation completed because the time-out period expired.", // 105
    "Win : Data error (cyclic redundancy check).", // 106
    "Win : The directory cannot be removed.", // 107
    "Win : The service control manager reported error 1065.", // 108
    "Win : Invalid device context handle.", // 109
    "Win : An error occurred in sending the command to the application.", // 110
    "Win : The service control manager reported error 1051.", // 111
    "Win : Invalid message for a list box with no data.", // 112
    "Win : The specified network resource or device is no longer available.", // 113
    "Win : The local device name has a remembered connection to another network resource.", // 114
    "Win : The device is in use by an active process and cannot be disconnected.", // 115
    "Win : The tape partition information could not be found when loading a tape.", // 116
    "Win : The service control manager reported error 1079.", // 117
    "The directory is not empty.", // 118
    "Win : The directory is not a subdirectory of the root directory.", // 119
    "Win : An attempt was made to use a file handle to an open disk partition for an operation other than raw disk I/O.", // 120
    "The directory name is invalid.", // 121
    "Win : The segment is already discarded and cannot be locked.", // 122
    "Win : The program stopped because an alternate diskette was not inserted.", // 123
    "Win : The disk structure is corrupted and unreadable.", // 124
    "Win : There is not enough space on the disk.", // 125
    "Win : While accessing the hard disk, a disk operation failed.", // 126
    "Win : While accessing the hard disk, a recalibrate operation failed.", // 127
    "Win : While accessing the hard disk, a disk controller reset was needed, but failed.", // 128
    "Win : A dynamic link library initialization routine failed.", // 129
    "Win : One of the library files needed to run this application cannot be found.", // 130
    "Win : The remote procedure call failed with error 1908.", // 131
    "Win : The specified domain already exists.", // 132
    "Win : An attempt was made to exceed the limit on the number of domains per server.", // 133
    "Win : The remote procedure call failed with error 1810.", // 134
    "Win : The disk is in use or locked by another process.", // 135
    "Win : The workgroup or domain name is already in use by another computer on the network.", // 136
    "Win : A duplicate name exists on the network.", // 137
    "Win : The service control manager reported error 1078.", // 138
    "Win : The operating system cannot run this application program.", // 139
    "Win : Access to the extended attribute was denied.", // 140
    "Win : The extended attribute file on the mounted file system is corrupt.", // 141
    "Win : The extended attributes are inconsistent.", // 142
    "Win : The extended attribute table file is full.", // 143
    "Win : The extended attributes did not fit in the buffer.", // 144
    "Win : The mounted file system does not support extended attributes.", // 145
    "Win : The physical end of the tape has been reached.", // 146
    "Win : The system could not find the environment option that was entered.", // 147
    "Win : Physical end of tape encountered.", // 148
    "Win : No event log file could be opened, so the event logging service did not start.", // 149
    "Win : The event log file has changed between read operations.", // 150
    "Win : The event log file is corrupted.", // 151
    "Win : The service control manager reported error 1064.", // 152
    "Win : The exclusive semaphore is owned by another process.", // 153
    "Win : The operating system cannot run this program.", // 154
    "Win : An extended error has occurred.", // 155
    "Win : Fail on INT 24.", // 156
    "Win : The service control manager reported error 1063.", // 157
    "Win : The file or directory is corrupted and unreadable.", // 158
    "The file exists.", // 159
    "The volume for a file was externally altered and the opened file is no longer valid.", // 160
    "The system cannot find the file specified.", // 161
    "Win : A tape access reached a filemark.", // 162
    "The file name or extension is too long.", // 163
    "Win : The floppy disk controller returned inconsistent results in its registers.", // 164
    "Win : No identifier address mark was found on the floppy disk.", // 165
    "Win : Mismatch between the floppy disk sector identifier field and the track address.", // 166
    "Win : The floppy disk controller reported an error that is not recognized.", // 167
    "Win : The WINS service reported error 4004.", // 168
    "Win : The requested operation cannot be performed in full-screen mode.", // 169
    "Win : A device attached to the system is not functioning.", // 170
    "Win : Generic access types were contained in an access mask which should already be mapped to nongeneric types.", // 171
    "Win : This hook procedure can only be set globally.", // 172
    "Win : The network connection was gracefully closed.", // 173
    "Win : The specified group already exists.", // 174
    "Win : The disk is full.", // 175
    "Win : Reached End Of File.", // 176
    "Win : Cannot set a nonlocal hook without a module handle.", // 177
    "Win : The hook procedure is not installed.", // 178
    "Win : Hook type not allowed.", // 179
    "Win : The network location cannot be reached.", // 180
    "Win : Hot key is already registered.", // 181
    "Win : Hot key is not registered.", // 182
    "Win : The operation failed with an unspecified system error.", // 183
    "Win : Unable to update the password: the new password contains values that are not allowed.", // 184
    "Win : The WINS service reported error 4003.", // 185
    "Win : The network address could not be used for the operation requested.", // 186
    "Win : The operating system cannot run this program.", // 187
    "Win : The data area passed to a system call is too small.", // 188
    "Win : Unable to complete the requested operation because of a catastrophic media failure or a data structure corruption on the disk.", // 189
    "Win : The local security authority database contains an internal inconsistency.", // 190
    "Win : An internal error occurred.", // 191
    "Win : Invalid accelerator table handle.", // 192
    "Win : The access code is invalid.", // 193
    "Win : The name provided is not a properly formed account name.", // 194
    "Win : The access control list structure is invalid.", // 195
    "Win : Attempt to access an invalid address.", // 196
    "Win : Cannot request exclusive semaphores at interrupt time.", // 197
    "Win : The storage control block address is invalid.", // 198
    "Win : The block size is incorrect for a new tape in a multivolume partition.", // 199
    "Win : The IOCTL call made by the application program is not correct.", // 200
    "Win : Invalid message for a combo box because it does not have an edit control.", // 201
    "Win : The format of the specified computer name is invalid.", // 202
    "Win : Invalid cursor handle.", // 203
    "Win : The data is invalid.", // 204
    "Win : The remote procedure call failed with error 1804.", // 205
    "Win : One of the library files needed to run this application is damaged.", // 206
    "Win : The format of the specified domain name is invalid.", // 207
    "Win : This operation is only allowed for the primary domain controller of the domain.", // 208
    "Win : The domain was in the wrong state to perform the security operation.", // 209
    "Win : The system cannot find the drive specified.", // 210
    "Win : Invalid handle to a multiple-window position structure.", // 211
    "Win : The specified extended attribute handle is invalid.", // 212
    "Win : The specified extended attribute name was invalid.", // 213
    "Win : Height must be less than 256.", // 214
    "Win : The remote procedure call failed with error 1805.", // 215
    "Win : The number of specified semaphore events is not correct.", // 216
    "Win : The format of the specified event name is invalid.", // 217
    "Win : The program cannot be run in this mode.", // 218
    "Win : Invalid hook procedure.", // 219
    "Win : The flag passed is not correct.", // 220
    "Win : The flags are invalid.", // 221
    "Win : The function is incorrect.", // 222
    "Win : The specified attributes are invalid, or incompatible with the attributes for the group as a whole.", // 223
    "Win : The format of the specified group name is invalid.", // 224
    "Win : Invalid system-wide parameter.", // 225
    "Win : The remote procedure call failed with error 1902.", // 226
    "Win : The remote procedure call failed with error 1903.", // 227
    "Win : The handle is invalid.", // 228
    "Win : Invalid hook procedure type.", // 229
    "Win : Invalid hook handle.", // 230
    "Win : Invalid icon handle.", // 231
    "Win : The value provided was an invalid value for an identifier authority.", // 232
    "Win : Invalid index.", // 233
    "Win : Invalid keyboard layout handle.", // 234
    "Win : Invalid message for single-selection list box.", // 235
    "Win : The system call level is not correct.", // 236
    "Win : The semaphore list is not correct.", // 237
    "Win : Logon failure: account logon time restriction violation.", // 238
    "Win : A logon request contained an invalid logon type value.", // 239
    "Win : A new member could not be added to a local group because the member has the wrong account type.", // 240
    "Win : Invalid menu handle.", // 241
    "Win : The window cannot act on the sent message.", // 242
    "Win : The format of the specified message destination is invalid.", // 243
    "Win : The format of the specified message name is invalid.", // 244
    "Win : The operating system cannot run this program.", // 245
    "Win : The operating system cannot run this program.", // 246
    "Win : Cannot destroy an object created by another thread.", // 247
    "Win : The file name, directory name, or volume label syntax is incorrect.", // 248
    "Win : The format of the specified network name is invalid.", // 249
    "Win : The operating system cannot run this program.", // 250
    "Win : This security ID may not be assigned as the owner of this object.", // 251
    "Win : The parameter is incorrect.", // 252
    "Win : The specified network password is not correct.", // 253
    "Win : The format of the specified password is invalid.", // 254
    "Win : The graphics or colour management system reported error 2000.", // 255
    "Win : This security ID may not be assigned as the primary group of an object.", // 256
    "Win : The print subsystem reported error 3007.", // 257
    "Win : The remote procedure call failed with error 1803.", // 258
    "Win : The remote procedure call failed with error 1801.", // 259
    "Win : The remote procedure call failed with error 1906.", // 260
    "Win : The remote procedure call failed with error 1800.", // 261
    "Win : Scroll bar range cannot be greater than the maximum integer.", // 262
    "Win : The security descriptor structure is invalid.", // 263
    "Win : The operating system cannot run this program.", // 264
    "Win : The system detected a segment number that was not correct.", // 265
    "Win : The remote procedure call failed with error 1799.", // 266
    "Win : The security account manager or local security authority server was in the wrong state to perform the security operation.", // 267
    "Win : The service control manager reported error 1057.", // 268
    "Win : The service control manager reported error 1052.", // 269
    "Win : The service control manager reported error 1071.", // 270
    "Win : The format of the specified service name is invalid.", // 271
    "Win : The format of the specified share name is invalid.", // 272
    "Win : Cannot show or remove the window in the way specified.", // 273
    "Win : The security ID structure is invalid.", // 274
    "Win : The signal being posted is not correct.", // 275
    "Win : Child windows cannot have menus.", // 276
    "Win : The operating system cannot run this program.", // 277
    "Win : The operating system cannot run this program.", // 278
    "Win : The subauthority part of a security ID is invalid for this particular use.", // 279
    "Win : The target internal file identifier is incorrect.", // 280
    "Win : Invalid thread identifier.", // 281
    "Win : The remote procedure call failed with error 1901.", // 282
    "Win : The remote procedure call failed with error 1784.", // 283
    "Win : The verify-on-write switch parameter value is not correct.", // 284
    "Win : Invalid window handle.", // 285
    "Win : The graphics or colour management system reported error 2002.", // 286
    "Win : Logon failure: user not allowed to log on to this computer.", // 287
    "Win : The request could not be performed because of an I/O device error.", // 288
    "Win : Overlapped I/O event is not in a signaled state.", // 289
    "Win : Overlapped I/O operation is in progress.", // 290
    "Win : The operating system is not presently configured to run this application.", // 291
    "Win : Unable to open a device that was sharing an interrupt request with other devices.", // 292
    "Win : Not enough resources are available to process this command.", // 293
    "Win : A JOIN or SUBST command cannot be used for a drive that contains previously joined drives.", // 294
    "Win : An attempt was made to use a JOIN or SUBST command on a drive that has already been joined.", // 295
    "Win : The path specified is being used in a substitute.", // 296
    "Win : An attempt was made to join or substitute a drive for which a directory on the drive is the target of a previous substitute.", // 297
    "Win : An attempt was made to use a JOIN or SUBST command on a drive that has already been substituted.", // 298
    "Win : The operating system cannot run this program.", // 299
    "Win : The system tried to join a drive to a directory on a joined drive.", // 300
    "Win : The system tried to join a drive to a directory on a substituted drive.", // 301
    "Win : The journal hook procedure is already installed.", // 302
    "Win : An illegal operation was attempted on a registry key that has been marked for deletion.", // 303
    "Win : Cannot create a symbolic link in a registry key that already has subkeys or values.", // 304
    "Win : The volume label you entered exceeds the label character limit of the target file system.", // 305
    "Win : The last remaining administration account cannot be disabled or deleted.", // 306
    "Win : The window message is sent to the wrong window.", // 307
    "Win : The service being accessed is licensed for a particular number of connections.", // 308
    "Win : The list box identifier was not found.", // 309
    "Win : A cross-encrypted password is necessary to change this user password.", // 310
    "Win : No encryption key is available.", // 311
    "Win : Unable to lock a region of a file.", // 312
    "Win : The process cannot access the file because another process has locked a portion of the file.", // 313
    "Win : The segment is locked and cannot be reallocated.", // 314
    "Win : The event log file is full.", // 315
    "Win : Attempting to log in during an unauthorized time of day for this account.", // 316
    "Win : The account is not authorized to log in from this station.", // 317
    "Win : Logon failure: unknown user name or bad password.", // 318
    "Win : Logon failure: the user has not been granted the requested logon type at this computer.", // 319
    "Win : The logon session ID is already in use.", // 320
    "Win : Cannot start a new logon session with an ID that is already in use.", // 321
    "Win : Logon failure: the user has not been granted the requested logon type at this computer.", // 322
    "Win : No more local user identifiers are available.", // 323
    "Win : The base address or the file offset specified does not have the proper alignment.", // 324
    "Win : No more threads can be created in the system.", // 325
    "Win : The media in the drive may have changed.", // 326
    "Win : The specified account name is already a member of the group.", // 327
    "Win : The user account is already a member of the specified group, or the group cannot be deleted because it contains a member.", // 328
    "Win : The specified account name is not a member of the group.", // 329
    "Win : The specified user account is not a member of the specified group account.", // 330
    "Win : The user cannot be removed from a group because the group is currently the user's primary group.", // 331
    "Win : A menu item was not found.", // 332
    "Win : The global file name characters, * or ?, are entered incorrectly or too many global file name characters are specified.", // 333
    "Win : The graphics or colour management system reported error 2003.", // 334
    "Win : The specified module could not be found.", // 335
    "Win : More data is available.", // 336
    "Win : A serial I/O operation was completed by another write to the serial port.", // 337
    "Win : The system cannot find the message text for the message number.", // 338
    "Win : An attempt was made to move the file pointer before the beginning of the file.", // 339
    "Win : Cannot nest calls to LoadModule.", // 340
    "Win : The remote procedure call failed with error 1792.", // 341
    "Win : A write fault occurred on the network.", // 342
    "Win : The specified network name is no longer available.", // 343
    "Win : Network access is denied.", // 344
    "Win : The network is busy.", // 345
    "Win : The network location cannot be reached.", // 346
    "Win : No application is associated with the specified file for this operation.", // 347
    "Win : The list of servers for this workgroup is not currently available.", // 348
    "Win : The pipe is being closed.", // 349
    "Win : No more data is on the tape.", // 350
    "Win : An attempt has been made to operate on an impersonation token by a thread that is not currently impersonating a client.", // 351
    "Win : Indicates an access control list contains no inheritable components.", // 352
    "Win : The system could not allocate the required space in a registry log.", // 353
    "Win : The remote procedure call failed with error 1807.", // 354
    "Win : The remote procedure call failed with error 1809.", // 355
    "Win : There are currently no logon servers available to service the logon request.", // 356
    "Win : The remote procedure call failed with error 1808.", // 357
    "Win : No media in drive.", // 358
    "Win : No more local devices.", // 359
    "Win : There are no more files.", // 360
    "Win : No more data is available.", // 361
    "Win : No more internal file identifiers are available.", // 362
    "Win : The network path was either typed incorrectly, does not exist, or the network provider is not currently available.", // 363
    "Win : The network is not present or not started.", // 364
    "Win : The system cannot start another process at this time.", // 365
    "Win : No system quota limits are specifically set for this account.", // 366
    "Win : The window does not have scroll bars.", // 367
    "Win : Unable to perform a security operation on an object that has no associated security.", // 368
    "Win : Unable to abort the system shutdown because no shutdown was in progress.", // 369
    "Win : No process in the command subtree has a signal handler.", // 370
    "Win : Space to store the file waiting to be printed is not available on the server.", // 371
    "Win : The specified local group does not exist.", // 372
    "Win : The specified domain either does not exist or could not be contacted.", // 373
    "Win : The specified group does not exist.", // 374
    "Win : A specified logon session does not exist.", // 375
    "Win : A member could not be added to or removed from the local group because the member does not exist.", // 376
    "Win : A specified authentication package is unknown.", // 377
    "Win : A specified privilege does not exist.", // 378
    "Win : The specified user does not exist.", // 379
    "Win : This list box does not support tab stops.", // 380
    "Win : Insufficient system resources exist to complete the requested service.", // 381
    "Win : An attempt was made to reference a token that does not exist.", // 382
    "Win : The remote procedure call failed with error 1786.", // 383
    "Win : The remote procedure call failed with error 1787.", // 384
    "Win : No mapping for the Unicode character exists in the target multi-byte code page.", // 385
    "Win : There is no user session key for the specified logon session.", // 386
    "Win : The disk has no volume label.", // 387
    "Win : No wildcards were found.", // 388
    "Win : Invalid access to memory location.", // 389
    "Win : Cannot enumerate a window handle that is not a multiple-document interface window.", // 390
    "Win : No mapping between account names and security IDs was done.", // 391
    "Win : Insufficient system resources exist to complete the requested service.", // 392
    "Win : Not all privileges referenced are assigned to the caller.", // 393
    "Win : The operation being requested was not performed because the user has not been authenticated.", // 394
    "Win : Invalid show-window command.", // 395
    "Win : This network connection does not exist.", // 396
    "Win : Cannot enumerate a noncontainer.", // 397
    "Win : The specified disk or diskette cannot be accessed.", // 398
    "Win : Not enough storage is available to process this command.", // 399
    "Win : The remote procedure call failed with error 1816.", // 400
    "Win : Not enough server storage is available to process this command.", // 401
    "Win : The system tried to delete the JOIN of a drive that is not joined.", // 402
    "Win : The segment is already unlocked.", // 403
    "Win : The operation being requested was not performed because the user has not logged on to the network.", // 404
    "Win : The requested action is restricted for use by logon processes only.", // 405
    "Win : Attempt to release a mutex not owned by the caller.", // 406
    "Win : The device is not ready.", // 407
    "Win : The system attempted to load or restore a file into the registry, but the file is not in registry format.", // 408
    "Win : The operation failed with an unspecified system error.", // 409
    "Win : The system tried to delete the substitution of a drive that is not substituted.", // 410
    "Win : The request is not supported.", // 411
    "Win : A notify change request is being completed.", // 412
    "Win : A cross-encrypted password is necessary to change a user password.", // 413
    "Win : The password is too complex to be converted to a LAN Manager password.", // 414
    "Win : The specified program requires a newer version of Windows.", // 415
    "Win : The system cannot open the device or file specified.", // 416
    "Win : This network connection has files open or requests pending.", // 417
    "Win : The I/O operation has been aborted because of either a thread exit or an application request.", // 418
    "Win : The printer is out of paper.", // 419
    "Win : Storage to process this request is not available.", // 420
    "Win : Not enough storage is available to complete this operation.", // 421
    "Win : Insufficient system resources exist to complete the requested service.", // 422
    "Win : Insufficient quota to complete the requested service.", // 423
    "Win : Only part of a memory read or write request was completed.", // 424
    "Win : The tape could not be partitioned.", // 425
    "Win : Logon failure: the specified account password has expired.", // 426
    "Win : The remote procedure call failed with error 1907.", // 427
    "Win : Unable to update the password: the new password does not meet the password policy.", // 428
    "Win : The path specified cannot be used at this time.", // 429
    "Win : The system cannot find the specified path.", // 430
    "Win : All pipe instances are busy.", // 431
    "Win : There is a process on the other end of the pipe.", // 432
    "Win : Waiting for a process to open the other end of the pipe.", // 433
    "Win : No process is on the other end of the pipe.", // 434
    "Win : Popup menu already active.", // 435
    "Win : No service is operating at the destination network endpoint on the remote system.", // 436
    "Win : A potential deadlock condition has been detected.", // 437
    "Win : The file waiting to be printed was deleted.", // 438
    "Win : The print subsystem reported error 3006.", // 439
    "Win : The print subsystem reported error 3008.", // 440
    "Win : The print subsystem reported error 3005.", // 441
    "Win : The remote procedure call failed with error 1802.", // 442
    "Win : The remote procedure call failed with error 1905.", // 443
    "Win : The remote procedure call failed with error 1795.", // 444
    "Win : The print subsystem reported error 3001.", // 445
    "Win : The print subsystem reported error 3009.", // 446
    "Win : The printer queue is full.", // 447
    "Win : Using private DIALOG window words.", // 448
    "Win : A required privilege is not held by the client.", // 449
    "Win : The specified procedure could not be found.", // 450
    "Win : The service control manager reported error 1067.", // 451
    "Win : The network location cannot be reached.", // 452
    "Win : The system cannot read from the specified device.", // 453
    "Win : The WINS service reported error 4005.", // 454
    "Win : The specified printer or disk device has been paused.", // 455
    "Win : The remote procedure call failed with error 1794.", // 456
    "Win : The registry is corrupted.", // 457
    "Win : An I/O operation initiated by the registry failed unrecoverably.", // 458
    "Win : One of the files in the registry database had to be recovered.", // 459
    "Win : The operating system cannot run this program.", // 460
    "Win : The remote computer is not available.", // 461
    "Win : An attempt was made to establish a session to a network server, but there are already too many sessions established.", // 462
    "Win : No more connections can be made to this remote computer at this time.", // 463
    "Win : The request was aborted.", // 464
    "Win : The remote procedure call failed with error 1812.", // 465
    "Win : The remote procedure call failed with error 1815.", // 466
    "Win : The remote procedure call failed with error 1814.", // 467
    "Win : The remote procedure call failed with error 1813.", // 468
    "Win : The operation could not be completed. A retry should be performed.", // 469
    "Win : The two revision levels are incompatible.", // 470
    "Win : The ring 2 stack is in use.", // 471
    "Win : The code segment cannot be greater than or equal to 64K.", // 472
    "Win : The specified program was written for an earlier version of Windows.", // 473
    "Win : The WINS service reported error 4006.", // 474
    "Win : An internal security database corruption has been encountered.", // 475
    "Win : The transaction state of a registry subtree is incompatible with the requested operation.", // 476
    "Win : The system cannot join or substitute a drive to or for a directory on the same drive.", // 477
    "Win : The window does not have a system menu.", // 478
    "Win : The length of a secret exceeds the maximum length allowed.", // 479
    "Win : The drive cannot find the sector requested.", // 480
    "Win : The drive cannot locate a specific area or track on the disk.", // 481
    "Win : The file pointer cannot be set on the specified device or file.", // 482
    "Win : The semaphore is set and cannot be closed.", // 483
    "Win : The specified system semaphore name was not found.", // 484
    "Win : The previous ownership of this semaphore has ended.", // 485
    "Win : The semaphore timeout period has expired.", // 486
    "Win : Insert the diskette for the drive.", // 487
    "Win : No serial device was successfully initialized.", // 488
    "Win : The server is currently disabled.", // 489
    "Win : The remote procedure call failed with error 1811.", // 490
    "Win : The server is currently enabled.", // 491
    "Win : The service control manager reported error 1056.", // 492
    "Win : The service control manager reported error 1061.", // 493
    "Win : The service control manager reported error 1055.", // 494
    "Win : The service control manager reported error 1075.", // 495
    "Win : The service control manager reported error 1068.", // 496
    "Win : The service control manager reported error 1058.", // 497
    "Win : The service control manager reported error 1060.", // 498
    "Win : The service control manager reported error 1073.", // 499
    "Win : The service control manager reported error 1069.", // 500
    "Win : The service control manager reported error 1072.", // 501
    "Win : The service control manager reported error 1077.", // 502
    "Win : The service control manager reported error 1054.", // 503
    "Win : The service control manager reported error 1062.", // 504
    "Win : The specified service does not exist.", // 505
    "Win : The service control manager reported error 1053.", // 506
    "Win : The service control manager reported error 1066.", // 507
    "Win : The service control manager reported error 1070.", // 508
    "Win : Multiple connections to a server or shared resource by the same user are not allowed.", // 509
    "Win : The system BIOS failed an attempt to change the system power state.", // 510
    "Win : An attempt to change the system power state was vetoed by another application or driver.", // 511
    "Win : The list box is not a multiple-selection list box.", // 512
    "Win : A tape access reached the end of a set of files.", // 513
    "Win : Too many files opened for sharing.", // 514
    "Win : The remote server has been paused or is in the process of being started.", // 515
    "Win : The process cannot access the file because it is being used by another process.", // 516
    "Win : A system shutdown is in progress.", // 517
    "Win : A signal is already pending.", // 518
    "Win : The recipient process has refused the signal.", // 519
    "Win : Cannot start more than one instance of the specified program.", // 520
    "Win : Some mapping between account names and security IDs was not done.", // 521
    "Win : Cannot perform this operation on built-in accounts.", // 522
    "Win : Cannot perform this operation on this built-in special group.", // 523
    "Win : Cannot perform this operation on this built-in special user.", // 524
    "Win : The print subsystem reported error 3004.", // 525
    "Win : The print subsystem reported error 3003.", // 526
    "Win : The print subsystem reported error 3002.", // 527
    "Win : Recursion too deep; the stack overflowed.", // 528
    "Win : The WINS service reported error 4002.", // 529
    "Win : The system tried to SUBST a drive to a directory on a joined drive.", // 530
    "Win : The system tried to substitute a drive to a directory on a substituted drive.", // 531
    "Win : The operation failed with an unspecified system error.", // 532
    "Win : The print subsystem reported error 3010.", // 533
    "Win : The print subsystem reported error 3011.", // 534
    "Win : Error performing inpage operation.", // 535
    "Win : System trace information was not specified in the configuration file, or tracing is disallowed.", // 536
    "Win : The graphics or colour management system reported error 2004.", // 537
    "Win : The signal handler cannot be set.", // 538
    "Win : Cannot create a top-level child window.", // 539
    "Win : The token is already in use as a primary token.", // 540
    "Win : The network BIOS command limit has been reached.", // 541
    "Win : During a logon attempt, the user's security context accumulated too many security IDs.", // 542
    "Win : An attempt was made to create more links on a file than the file system supports.", // 543
    "Win : Too many local user identifiers were requested at one time.", // 544
    "Win : Too many dynamic-link modules are attached to this program or dynamic-link module.", // 545
    "Win : Too many semaphores are already set.", // 546
    "Win : The name limit for the local computer network adapter card was exceeded.", // 547
    "Win : The system cannot open the file.", // 548
    "Win : Too many posts were made to a semaphore.", // 549
    "Win : The maximum number of secrets that may be stored in a single system has been exceeded.", // 550
    "Win : The semaphore cannot be set again.", // 551
    "Win : Cannot create another system semaphore.", // 552
    "Win : The network BIOS session limit was exceeded.", // 553
    "Win : Too many security IDs have been specified.", // 554
    "Win : Cannot create another thread.", // 555
    "Win : The remote procedure call failed with error 1790.", // 556
    "Win : The remote procedure call failed with error 1788.", // 557
    "Win : The remote procedure call failed with error 1789.", // 558
    "Win : Unable to lock the media eject mechanism.", // 559
    "Win : Unable to unload the media.", // 560
    "Win : An unexpected network error occurred.", // 561
    "Win : The remote procedure call failed with error 1796.", // 562
    "Win : The print subsystem reported error 3000.", // 563
    "Win : The remote procedure call failed with error 1798.", // 564
    "Win : The remote procedure call failed with error 1797.", // 565
    "Win : The revision level is unknown.", // 566
    "Win : The remote procedure call failed with error 1785.", // 567
    "Win : The volume does not contain a recognized file system.", // 568
    "Win : The specified user already exists.", // 569
    "Win : The requested operation cannot be performed on a file with a user-mapped section open.", // 570
    "Win : The session was canceled.", // 571
    "Win : There are no child processes to wait for.", // 572
    "Win : The window is not a combo box.", // 573
    "Win : The window is not a valid dialog window.", // 574
    "Win : Invalid window; it belongs to another thread.", // 575
    "Win : The WINS service reported error 4000.", // 576
    "Win : Insufficient quota to complete the requested service.", // 577
    "Win : The system cannot write to the specified device.", // 578
    "Win : The media is write protected.", // 579
    "Win : The wrong diskette is in the drive.", // 580
    "Win : Unable to update the password: the current password is not correct.", // 581
    "Win : The operation failed with an unspecified system error.", // 582
    "Win : Invalid output handle.", // 583
    "Win : Bad file read or write.", // 584
    "Win : Not enough memory for decompression.", // 585
    "Win : Compressed file too large.", // 586
    "Win : Invalid input handle.", // 587
    "Win : Corrupt compressed file.", // 588
    "Win : Compression algorithm not recognized.", // 589
    "Win : The operation failed with an unspecified system error.", // 590
    "Win : The remote procedure call failed with error 1911.", // 591
    "Win : The remote procedure call failed with error 1910.", // 592
    "Win : The remote procedure call failed with error 1912.", // 593
    "Win : The remote procedure call failed with error 1768.", // 594
    "Win : The remote procedure call failed with error 1713.", // 595
    "Win : The remote procedure call failed with error 1711.", // 596
    "Win : The remote procedure call failed with error 1746.", // 597
    "Win : The remote procedure call failed with error 1819.", // 598
    "Win : The remote procedure call failed with error 1818.", // 599
    "Win : The remote procedure call failed with error 1726.", // 600
    "Win : The remote procedure call failed with error 1727.", // 601
    "Win : The remote procedure call failed with error 1791.", // 602
    "Win : The remote procedure call failed with error 1764.", // 603
    "Win : The remote procedure call failed with error 1720.", // 604
    "Win : The remote procedure call failed with error 1820.", // 605
    "Win : The remote procedure call failed with error 1740.", // 606
    "Win : The remote procedure call failed with error 1760.", // 607
    "Win : The remote procedure call failed with error 1761.", // 608
    "Win : The remote procedure call failed with error 1769.", // 609
    "Win : The remote procedure call failed with error 1771.", // 610
    "Win : The remote procedure call failed with error 1770.", // 611
    "Win : The remote procedure call failed with error 1898.", // 612
    "Win : The remote procedure call failed with error 1755.", // 613
    "Win : The remote procedure call failed with error 1759.", // 614
    "Win : The remote procedure call failed with error 1766.", // 615
    "Win : The remote procedure call failed with error 1749.", // 616
    "Win : The remote procedure call failed with error 1702.", // 617
    "Win : The remote procedure call failed with error 1734.", // 618
    "Win : The remote procedure call failed with error 1706.", // 619
    "Win : The remote procedure call failed with error 1736.", // 620
    "Win : The remote procedure call failed with error 1707.", // 621
    "Win : The remote procedure call failed with error 1724.", // 622
    "Win : The remote procedure call failed with error 1900.", // 623
    "Win : The remote procedure call failed with error 1704.", // 624
    "Win : The remote procedure call failed with error 1700.", // 625
    "Win : The remote procedure call failed with error 1705.", // 626
    "Win : The remote procedure call failed with error 1733.", // 627
    "Win : The remote procedure call failed with error 1709.", // 628
    "Win : The remote procedure call failed with error 1756.", // 629
    "Win : The remote procedure call failed with error 1742.", // 630
    "Win : The remote procedure call failed with error 1762.", // 631
    "Win : The remote procedure call failed with error 1718.", // 632
    "Win : The remote procedure call failed with error 1725.", // 633
    "Win : The remote procedure call failed with error 1765.", // 634
    "Win : The remote procedure call failed with error 1708.", // 635
    "Win : The remote procedure call failed with error 1735.", // 636
    "Win : The remote procedure call failed with error 1806.", // 637
    "Win : The remote procedure call failed with error 1757.", // 638
    "Win : The remote procedure call failed with error 1822.", // 639
    "Win : The remote procedure call failed with error 1719.", // 640
    "Win : The remote procedure call failed with error 1714.", // 641
    "Win : The remote procedure call failed with error 1715.", // 642
    "Win : The remote procedure call failed with error 1758.", // 643
    "Win : The remote procedure call failed with error 1826.", // 644
    "Win : The remote procedure call failed with error 1823.", // 645
    "Win : The remote procedure call failed with error 1710.", // 646
    "Win : The remote procedure call failed with error 1721.", // 647
    "Win : The remote procedure call failed with error 1745.", // 648
    "Win : The remote procedure call failed with error 1728.", // 649
    "Win : The remote procedure call failed with error 1744.", // 650
    "Win : The remote procedure call failed with error 1703.", // 651
    "Win : The remote procedure call failed with error 1825.", // 652
    "Win : The remote procedure call failed with error 1913.", // 653
    "Win : The operation failed with an unspecified system error.", // 654
    "Win : The remote procedure call failed with error 1723.", // 655
    "Win : The remote procedure call failed with error 1722.", // 656
    "Win : The remote procedure call failed with error 1743.", // 657
    "Win : The remote procedure call failed with error 1712.", // 658
    "Win : The remote procedure call failed with error 1748.", // 659
    "Win : The remote procedure call failed with error 1747.", // 660
    "Win : The remote procedure call failed with error 1741.", // 661
    "Win : The remote procedure call failed with error 1750.", // 662
    "Win : The remote procedure call failed with error 1717.", // 663
    "Win : The remote procedure call failed with error 1716.", // 664
    "Win : The remote procedure call failed with error 1821.", // 665
    "Win : The remote procedure call failed with error 1737.", // 666
    "Win : The remote procedure call failed with error 1730.", // 667
    "Win : The remote procedure call failed with error 1732.", // 668
    "Win : The remote procedure call failed with error 1824.", // 669
    "Win : The remote procedure call failed with error 1739.", // 670
    "Win : The remote procedure call failed with error 1701.", // 671
    "Win : The remote procedure call failed with error 1767.", // 672
    "Win : The remote procedure call failed with error 1783.", // 673
    "Win : The remote procedure call failed with error 1782.", // 674
    "Win : The remote procedure call failed with error 1781.", // 675
    "Win : The remote procedure call failed with error 1827.", // 676
    "Win : The remote procedure call failed with error 1830.", // 677
    "Win : The remote procedure call failed with error 1831.", // 678
    "Win : The remote procedure call failed with error 1772.", // 679
    "Win : The remote procedure call failed with error 1780.", // 680
    "Win : The remote procedure call failed with error 1779.", // 681
    "Win : The remote procedure call failed with error 1773.", // 682
    "Win : The remote procedure call failed with error 1774.", // 683
    "Win : The remote procedure call failed with error 1777.", // 684
    "Win : The operation failed with an unspecified system error.", // 685
    "Win : The remote procedure call failed with error 1778.", // 686
    "Win : The remote procedure call failed with error 1775.", // 687
    "Win : The remote procedure call failed with error 1828.", // 688
    "Win : The remote procedure call failed with error 1832.", // 689
    "Win : The remote procedure call failed with error 1829.", // 690
    "Unix : Operation not permitted.", // 691
    nullptr, // 692
    "Unix : The server's file system reported an error.", // 693
    "Unix : The server's file system reported an error.", // 694
    "Unix : The server's file system reported an error.", // 695
    "Unix : The server's file system reported an error.", // 696
    "Unix : The server's file system reported an error.", // 697
    "Unix : The server's file system reported an error.", // 698
    "Unix : The server's file system reported an error.", // 699
    "Unix : The server's file system reported an error.", // 700
    "Unix : The server's file system reported an error.", // 701
    "Unix : The server's file system reported an error.", // 702
    "Unix : The server's file system reported an error.", // 703
    "Unix : The server's file system reported an error.", // 704
    "Unix : The server's file system reported an error.", // 705
    "Unix : The server's file system reported an error.", // 706
    nullptr, // 707
    "Unix : The server's file system reported an error.", // 708
    "Unix : The server's file system reported an error.", // 709
    "Unix : The server's file system reported an error.", // 710
    "Unix : The server's file system reported an error.", // 711
    "Unix : The server's file system reported an error.", // 712
    "Unix : The server's file system reported an error.", // 713
    "Unix : The server's file system reported an error.", // 714
    "Unix : The server's file system reported an error.", // 715
    "Unix : The server's file system reported an error.", // 716
    "Unix : The server's file system reported an error.", // 717
    "Unix : The server's file system reported an error.", // 718
    "Unix : The server's file system reported an error.", // 719
    "Unix : The server's file system reported an error.", // 720
    "Deadlock avoided, allocating a system resource would have resulted in a deadlock situation.", // 721
    "Unix : File name too long.", // 722
    "Unix : The server's file system reported an error.", // 723
    "Unix : The server's file system reported an error.", // 724
    "Unix : The server's file system reported an error.", // 725
    "Unix : The server's file system reported an error.", // 726
    "Unix : The server's file system reported an error.", // 727
    "Unix : The server's file system reported an error.", // 728
    "Unix : The server's file system reported an error.", // 729
    "Unix : The server's file system reported an error.", // 730
    "Unix : The server's file system reported an error.", // 731
    "Unix : The server's file system reported an error.", // 732
    "Unix : The server's file system reported an error.", // 733
    "Unix : The server's file system reported an error.", // 734
    "Unix : The server's file system reported an error.", // 735
    "Unix : The server's file system reported an error.", // 736
    "Unix : The server's file system reported an error.", // 737
    "Unix : The server's file system reported an error.", // 738
    "Unix : The server's file system reported an error.", // 739
    "Unix : The server's file system reported an error.", // 740
    "Unix : The server's file system reported an error.", // 741
    "Unix : The server's file system reported an error.", // 742
    "Unix : The server's file system reported an error.", // 743
    "Unix : The server's file system reported an error.", // 744
    "Unix : The server's file system reported an error.", // 745
    "Unix : The server's file system reported an error.", // 746
    "Unix : The server's file system reported an error.", // 747
    "Unix : The server's file system reported an error.", // 748
    "Unix : The server's file system reported an error.", // 749
    "Unix : The server's file system reported an error.", // 750
    "Unix : The server's file system reported an error.", // 751
    "Unix : The server's file system reported an error.", // 752
    "Unix : The server's file system reported an error.", // 753
    "Unix : The server's file system reported an error.", // 754
    "Unix : The server's file system reported an error.", // 755
    "Unix : The server's file system reported an error.", // 756
    "Unix : The server's file system reported an error.", // 757
    "Unix : The server's file system reported an error.", // 758
    "Unix : The server's file system reported an error.", // 759
    "Unix : The server's file system reported an error.", // 760
    "Unix : The server's file system reported an error.", // 761
    "Unix : The server's file system reported an error.", // 762
    "Unix : The server's file system reported an error.", // 763
    "Unix : The server's file system reported an error.", // 764
    "Unix : The server's file system reported an error.", // 765
    "Unix : The server's file system reported an error.", // 766
    "Unix : The server's file system reported an error.", // 767
    "Unix : The server's file system reported an error.", // 768
    "Unix : The server's file system reported an error.", // 769
    "Unix : The server's file system reported an error.", // 770
    "Unix : The server's file system reported an error.", // 771
    "Unix : The server's file system reported an error.", // 772
    "Unix : The server's file system reported an error.", // 773
    "Unix : The server's file system reported an error.", // 774
    "Unix : The server's file system reported an error.", // 775
    "Unix : The server's file system reported an error.", // 776
    "Unix : The server's file system reported an error.", // 777
    "Unix : The server's file system reported an error.", // 778
    "Unix : The server's file system reported an error.", // 779
    "Unix : The server's file system reported an error.", // 780
    "Unix : The server's file system reported an error.", // 781
    "Unix : The server's file system reported an error.", // 782
    "Unix : The server's file system reported an error.", // 783
    "Unix : The server's file system reported an error.", // 784
    "Unix : The server's file system reported an error.", // 785
    "Unix : The server's file system reported an error.", // 786
    "Unix : The server's file system reported an error.", // 787
    "Unix : The server's file system reported an error.", // 788
    "Unix : The server's file system reported an error.", // 789
    "Unix : The server's file system reported an error.", // 790
    "Unix : The server's file system reported an error.", // 791
    "Unix : The server's file system reported an error.", // 792
    "Unix : The server's file system reported an error.", // 793
    "Unix : The server's file system reported an error.", // 794
    "Unix : The server's file system reported an error.", // 795
    "Unix : The server's file system reported an error.", // 796
    "Unix : The server's file system reported an error.", // 797
    "Unix : The server's file system reported an error.", // 798
    "Unix : The server's file system reported an error.", // 799
    "Unix : The server's file system reported an error.", // 800
    "Unix : The server's file system reported an error.", // 801
    "Unix : The server's file system reported an error.", // 802
    "Unix : The server's file system reported an error.", // 803
    "Unix : The server's file system reported an error.", // 804
    "Unix : The server's file system reported an error.", // 805
    "Unix : The server's file system reported an error.", // 806
    "Unix : The server's file system reported an error.", // 807
    "Unix : The server's file system reported an error.", // 808
    "Unix : The server's file system reported an error.", // 809
    "Unix : The server's file system reported an error.", // 810
    "Unix : The server's file system reported an error.", // 811
    "Unix : The server's file system reported an error.", // 812
    "Unix : The server's file system reported an error.", // 813
    "Unix : The server's file system reported an error.", // 814
    "Win : The device has detected a CRC error.", // 815
    "Win : The device has detected an error in the data it received.", // 816
    "Win : The device has detected a condition that needs attention.", // 817
    "Win : The device is not connected.", // 818
};
