// The installation's settings fields, shared by the first-run setup and the administration.
import { ask } from './feedback.js';
import { checkField, textField } from './forms.js';

// The PIN the help asks for; the server takes any PIN, so a shorter one is asked about.
export const PIN_ADVISED = 6;

export function settingsFields(values) {
  const f = {
    title: textField('페이지 제목', { maxlength: 40, value: values.title || '' }, '첫 화면과 브라우저 탭에 보이는 이름입니다 (40자까지).'),
    pin: textField(values.has_pin ? '새 관리자 PIN' : '관리자 PIN', { type: 'password', autocomplete: 'new-password', value: '' },
      (values.has_pin ? 'PIN이 정해져 있습니다. 바꿀 때만 입력하세요. 비워 두면 지금 PIN이 그대로 남습니다. PIN을 바꾸면 다른 기기의 관리자 로그인은 모두 끝납니다.'
                      : '다른 PC에서 관리자로 들어올 때 씁니다. 비워 두면 이 PC와 아래 주소에서만 관리할 수 있습니다.')
      + ' ' + PIN_ADVISED + '자리 이상으로 정하세요. 짧은 PIN은 같은 네트워크의 누군가가 맞혀 볼 수 있습니다.'),
    ips: textField('관리자 IP 주소', { tag: 'textarea', rows: 2, value: values.admin_ips || '', placeholder: '예) 192.168.0.21, 192.168.0.22', class: 'code' },
      '쉼표나 공백으로 구분합니다. 이 PC(127.0.0.1, ::1)는 늘 관리자입니다.'),
    pub: textField('공개 주소 (선택)', { value: values.public_url || '', maxlength: 200, placeholder: '예) http://lunch.example.local:8090', inputmode: 'url' },
      '동료에게 알려 줄 주소가 따로 있으면 적으세요. 공유 링크와 QR 코드에 쓰입니다.'),
    open: checkField('누구나 그룹을 만들 수 있음', values.open_create !== false, '끄면 관리자만 새 그룹을 만들 수 있습니다.'),
  };
  f.body = () => ({ title: f.title.input.value, pin: f.pin.input.value, admin_ips: f.ips.input.value, public_url: f.pub.input.value, open_create: f.open.input.checked });
  f.nodes = [f.title.wrap, f.pin.wrap, f.ips.wrap, f.pub.wrap, f.open.wrap];
  // True when the form may be saved: a PIN shorter than advised is saved only when the person says so.
  f.pinAgreed = async () => {
    const n = [...f.pin.input.value].length;
    if (!n || n >= PIN_ADVISED) return true;
    const yes = await ask('짧은 PIN은 같은 네트워크의 누군가가 맞혀 볼 수 있습니다. ' + n + '자리 PIN을 그래도 저장할까요?',
      { ok: '그래도 저장', detail: PIN_ADVISED + '자리 이상을 권합니다. 취소하면 PIN을 다시 정할 수 있습니다.' });
    if (!yes) f.pin.input.focus();
    return yes;
  };
  return f;
}
